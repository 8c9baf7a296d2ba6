/*
 * Seeds the catalog one request at a time. Each playlist is created and its id awaited, then its
 * videos are sent under that id, each upload ending before the next begins. The waits spin a
 * nested event loop, so the calls look synchronous while other events are still handled. The first
 * failure ends the seeding, and what was already made stays in the catalog.
 */
#include "tour_catalog.h"

#include "platform/catalog/catalog_service.h"

#include <QSignalSpy>

namespace {

// In milliseconds, for each reply or upload separately, not for the whole seeding.
constexpr int changeTimeoutMs = 60000;

// The playlist's id once the catalog made it, else 0.
qint64 createdPlaylist(CatalogService &catalog, const QString &title, const QString &thumbnail)
{
    CatalogReply *reply = catalog.createPlaylist(title, thumbnail);
    CatalogReply::Outcome outcome = CatalogReply::Pending;
    qint64 id = 0;
    // Stands when the wait times out: outcome is then still Pending, which counts as failure
    // below.
    QString reason = u"no answer"_qs;
    // The reply may go once it has answered: its answer is copied as it comes.
    QObject::connect(reply, &CatalogReply::finished, reply, [&] {
        outcome = reply->outcome();
        id = reply->id();
        reason = reply->reason();
    });
    QSignalSpy(reply, &CatalogReply::finished).wait(changeTimeoutMs);
    if (outcome != CatalogReply::Done) {
        qCritical("Cannot make the tour's playlist \"%s\": %s", qUtf8Printable(title), qUtf8Printable(reason));
        return 0;
    }
    return id;
}

bool sent(CatalogService &catalog, qint64 playlistId, const QString &video)
{
    UploadJob *job = catalog.sendVideo(playlistId, video);
    // A job already over would not signal again, and the wait would run its full minute.
    if (!job->isOver())
        QSignalSpy(job, &UploadJob::finished).wait(changeTimeoutMs);
    if (job->state() != UploadJob::Done) {
        qCritical("Cannot send %s into the tour's catalog: %s", qUtf8Printable(video), qUtf8Printable(job->reason()));
        return false;
    }
    return true;
}

} // namespace

qint64 seedTourCatalog(CatalogService &catalog, const QString &sourceDir)
{
    const QString media = sourceDir + u"/tests/fixtures/media/"_qs;
    const QString pictures = sourceDir + u"/tests/fixtures/pictures/"_qs;
    // Oldest change first: the last one made is the first row.
    const struct {
        QString title;
        QString thumbnail;
        QStringList videos;
    } playlists[] = {
            {u"Weekend sports"_qs, pictures + u"blue-48x64.png"_qs, {}},
            {u"Morning show"_qs, {}, {media + u"clip-with-sound-240x320.webm"_qs}},
            {u"Evening news"_qs, sourceDir + u"/assets/main_logo.png"_qs, {media + u"clip-with-sound-240x320.webm"_qs}},
    };
    qint64 withVideos = 0;
    for (const auto &playlist : playlists) {
        const qint64 id = createdPlaylist(catalog, playlist.title, playlist.thumbnail);
        if (id == 0)
            return 0;
        for (const QString &video : playlist.videos) {
            if (!sent(catalog, id, video))
                return 0;
        }
        // The last playlist with videos wins: "Morning show" sets the id, then "Evening news"
        // replaces it.
        if (!playlist.videos.isEmpty())
            withVideos = id;
    }
    return withVideos;
}
