#include "tour_catalog.h"

#include "platform/catalog/local_catalog_store.h"
#include "platform/catalog/multimedia_video_probe.h"

qint64 seedTourCatalog(const QString &folder, const QString &sourceDir)
{
    LocalCatalogStore store(folder);
    const auto fail = [](const LocalCatalogStore::Result &result) {
        qCritical("Cannot fill the tour's catalog: %s", qUtf8Printable(result.message));
        return qint64(0);
    };
    if (const auto opened = store.open(); !opened.ok())
        return fail(opened);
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
    MultimediaVideoProbe probe;
    qint64 withVideos = 0;
    for (const auto &playlist : playlists) {
        const auto created = store.createPlaylist(playlist.title, playlist.thumbnail);
        if (!created.ok())
            return fail(created);
        for (const QString &video : playlist.videos) {
            if (const auto added = store.addVideo(created.id, video, probe); !added.ok())
                return fail(added);
        }
        if (!playlist.videos.isEmpty())
            withVideos = created.id;
    }
    return withVideos;
}
