/*
 * Holds playlists and their videos in memory and shows them through paged models whose rows are
 * worked out from m_playlists at the moment a page is answered. Changes the screens ask for go
 * through change(), which logs the request, takes the outcome the test has set and answers now or
 * when answerHeld() runs. The test's own additions skip that path and edit the lists directly.
 * Both paths end in reloadAll(), and both draw on m_lastId for ids and m_clock for stamps. Since
 * touch() reorders m_playlists, a pointer from find() must not be used after it.
 */
#include "fake_catalog_service.h"

#include "platform/catalog/title_search.h"

#include <QFileInfo>
#include <QJSEngine>
#include <QTimer>

#include <algorithm>

FakeCatalogService::FakeCatalogService(QObject *parent) : CatalogService(parent), m_uploads(new UploadListModel(this))
{
    m_playlistModel = pagedOver(playlistRoles, [this] {
        QList<PagedListModel::Row> rows;
        // Narrowed as a real catalog narrows: every word, in any case.
        const QStringList words = TitleSearch::words(playlistSearch());
        // m_playlists is kept most recently changed first, so the rows need no sorting here.
        for (const Playlist &p : std::as_const(m_playlists)) {
            const QString title = TitleSearch::folded(p.title);
            // With an empty search there are no words, all_of() holds for an empty list, and each
            // playlist stays.
            if (!std::all_of(words.cbegin(), words.cend(), [&title](const QString &w) { return title.contains(w); }))
                continue;
            QString subtitle;
            // Takes the titles of the first three videos at most: two videos titled A and B give
            // "A. ...B. ...".
            for (qsizetype i = 0; i < std::min<qsizetype>(3, p.videos.size()); ++i)
                subtitle += p.videos[i].title + QStringLiteral(". ...");
            rows.append({p.id, p.title, p.thumbnail, p.videos.size(), p.changed, subtitle});
        }
        return rows;
    });
    // The lambda above reads playlistSearch() itself, so the model only has to be told to start
    // again.
    connect(this, &CatalogService::playlistSearchChanged, m_playlistModel, &PagedListModel::restart);
    // These rows list their values in the same order as those in videos(), since both serve
    // videoRoles; a change to one must be made in the other.
    m_latestModel = pagedOver(videoRoles, [this] {
        QList<std::pair<qint64, PagedListModel::Row>> all;
        for (const Playlist &p : std::as_const(m_playlists)) {
            for (const Video &v : p.videos)
                all.append({v.added, {v.id, p.id, v.title, v.thumbnail, 1500, v.file, v.added, v.unavailable}});
        }
        // Each video takes its own tick of m_clock, so no two stamps are equal and the unstable
        // sort still gives one fixed order.
        std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<PagedListModel::Row> rows;
        for (qsizetype i = 0; i < std::min<qsizetype>(5, all.size()); ++i)
            rows.append(all[i].second);
        return rows;
    });
}

PagedListModel *FakeCatalogService::pagedOver(const QList<QByteArray> &roles,
                                              std::function<QList<PagedListModel::Row>()> rows)
{
    // The rows are worked out when the timer fires, not when the page is asked for, so an edit
    // made in between is already in the answer. With this as the timer's context, a pending answer
    // is dropped if the service is destroyed first.
    auto source = [this, rows](qint64 offset, int count, PagedListModel::Deliver deliver) {
        // Answers later, as a catalog on another thread does.
        QTimer::singleShot(0, this, [this, rows, offset, count, deliver] {
            // A total of -1 marks the load as failed, which sets it apart from an empty list,
            // whose total is 0.
            if (!m_problem.isEmpty()) {
                deliver({}, -1);
                return;
            }
            const QList<PagedListModel::Row> all = rows();
            // The total counts all rows, not those of the page: with 45 rows, offset 40 and count
            // 20, five rows go out with a total of 45.
            deliver(all.mid(offset, count), all.size());
        });
    };
    return new PagedListModel(roles, source, pageSize, this);
}

// Makes one model per playlist on first request and gives the same one afterwards, so a screen and
// moveVideo() work on the same rows.
QAbstractItemModel *FakeCatalogService::videos(qint64 playlistId)
{
    if (PagedListModel *model = m_videoModels.value(playlistId))
        return model;
    // Captures the id and not a Playlist pointer, because touch() moves playlists about in the
    // list. An unknown or removed playlist simply has no rows.
    PagedListModel *model = pagedOver(videoRoles, [this, playlistId] {
        QList<PagedListModel::Row> rows;
        if (const Playlist *p = find(playlistId)) {
            for (const Video &v : p->videos)
                rows.append({v.id, p->id, v.title, v.thumbnail, 1500, v.file, v.added, v.unavailable});
        }
        return rows;
    });
    m_videoModels.insert(playlistId, model);
    return model;
}

// The pointer leads into m_playlists and holds only until that list is next changed; null means
// there is no such playlist.
FakeCatalogService::Playlist *FakeCatalogService::find(qint64 id)
{
    const auto it =
            std::find_if(m_playlists.begin(), m_playlists.end(), [id](const Playlist &p) { return p.id == id; });
    return it == m_playlists.end() ? nullptr : &*it;
}

// Moves the playlist to the front with a new stamp, which keeps m_playlists most recently changed
// first: touching A in C, B, A gives A, C, B. It must come last in a change, as pointers into the
// list do not survive it.
void FakeCatalogService::touch(qint64 playlistId)
{
    const auto it = std::find_if(m_playlists.begin(), m_playlists.end(),
                                 [playlistId](const Playlist &p) { return p.id == playlistId; });
    if (it == m_playlists.end())
        return;
    // Copied before the erase, which destroys the element the iterator stands on.
    Playlist changedOne = *it;
    changedOne.changed = ++m_clock;
    m_playlists.erase(it);
    m_playlists.prepend(changedOne);
}

void FakeCatalogService::reloadAll()
{
    m_playlistModel->reload();
    m_latestModel->reload();
    for (PagedListModel *model : std::as_const(m_videoModels))
        model->reload();
}

// Acts directly, without change(): nothing is logged or held, and an outcome set for the next
// change stays unused.
qint64 FakeCatalogService::addPlaylist(const QString &title, const QString &thumbnail)
{
    const qint64 id = ++m_lastId;
    m_playlists.prepend({id, title, thumbnail, ++m_clock, {}});
    reloadAll();
    return id;
}

qint64 FakeCatalogService::addVideo(qint64 playlistId, const QString &title, const QString &thumbnail,
                                    const QString &file)
{
    Playlist *p = find(playlistId);
    if (!p)
        return -1;
    // Playlists and videos share one counter, so an entry id never equals a playlist id: the first
    // playlist gets 1 and a video added next gets 2.
    const qint64 id = ++m_lastId;
    // The video is stamped before its playlist: with m_clock at 7 the video gets 8, and touch()
    // then gives the playlist 9.
    p->videos.prepend({id, title, thumbnail, file, ++m_clock, false});
    touch(playlistId);
    reloadAll();
    return id;
}

qint64 FakeCatalogService::addUnavailableVideo(qint64 playlistId, const QString &title)
{
    const qint64 id = addVideo(playlistId, title);
    // addVideo() has moved the playlist, so it is looked up again; the new video is its first,
    // having been prepended. For an unknown playlist the id is -1 and nothing is marked.
    if (Playlist *p = find(playlistId); p && id > 0)
        p->videos.first().unavailable = true;
    reloadAll();
    return id;
}

void FakeCatalogService::setProblem(const QString &problem)
{
    m_problem = problem;
    emit problemChanged();
    // The problem is looked at only when a page is answered, so rows already loaded must be asked
    // for again. An empty problem brings them back the same way.
    reloadAll();
}

// Shares its two fields with failNext(), so of several calls before a change the last one counts.
void FakeCatalogService::refuseNext(const QString &reason)
{
    m_nextOutcome = CatalogReply::Refused;
    m_nextReason = reason;
}

void FakeCatalogService::failNext(const QString &reason)
{
    m_nextOutcome = CatalogReply::Failed;
    m_nextReason = reason;
}

CatalogReply *FakeCatalogService::change(const QString &request, std::function<qint64()> apply)
{
    m_requests.append(request);
    emit changed();
    auto *reply = new CatalogReply(this);
    // Keeps the QML engine from collecting a reply that may still be waiting for its answer.
    QJSEngine::setObjectOwnership(reply, QJSEngine::CppOwnership);
    // The outcome is taken when the change is asked for, not when it is answered: after one
    // refuseNext(), the first of two held changes is refused and the second is done.
    const CatalogReply::Outcome outcome = std::exchange(m_nextOutcome, CatalogReply::Done);
    const QString reason = std::exchange(m_nextReason, QString());
    QPointer<CatalogReply> target(reply);
    auto answer = [this, target, outcome, reason, apply] {
        // A held reply may be gone by the time it is answered; its change is then not made either.
        if (!target)
            return;
        if (outcome != CatalogReply::Done) {
            target->finish(outcome, reason);
            return;
        }
        // Runs only for an outcome of Done, so a refused or failed change leaves the lists as they
        // were. A negative result means not found, 0 means done with no id to give, and a positive
        // one is the id.
        const qint64 id = apply();
        if (id < 0) {
            target->finish(CatalogReply::Refused, QStringLiteral("It is not in the catalog any more."));
            return;
        }
        reloadAll();
        target->finish(CatalogReply::Done, {}, id);
    };
    // Unless held, the answer runs before the caller has the reply, so callers that connect to
    // finished afterwards, such as trackRemoval(), rely on that signal coming later.
    if (m_holdChanges)
        m_held.append(answer);
    else
        answer();
    return reply;
}

void FakeCatalogService::answerHeld()
{
    // The list is emptied first, so a change asked for while these are answered is held for the
    // next call and does not disturb the loop. Answers go out in the order of asking.
    const auto held = std::exchange(m_held, {});
    for (const auto &answer : held)
        answer();
}

CatalogReply *FakeCatalogService::createPlaylist(const QString &title, const QString &thumbnailFile)
{
    // The request keeps the title as it was typed, while the stored one is trimmed.
    return change(QStringLiteral("create %1 %2").arg(title, thumbnailFile), [this, title, thumbnailFile] {
        const qint64 id = ++m_lastId;
        m_playlists.prepend({id, title.trimmed(), thumbnailFile, ++m_clock, {}});
        return id;
    });
}

CatalogReply *FakeCatalogService::updatePlaylist(qint64 id, const QString &title, const QString &thumbnailFile)
{
    // The two texts are put in by a single arg() call, so a title that itself contains "%3" is
    // kept as it is.
    return change(QStringLiteral("update %1 %2 %3").arg(id).arg(title, thumbnailFile),
                  [this, id, title, thumbnailFile]() -> qint64 {
                      // Looked up when the change is answered: if the playlist was removed while
                      // this one was held, the reply is Refused.
                      Playlist *p = find(id);
                      if (!p)
                          return -1;
                      p->title = title.trimmed();
                      // An empty file name means the thumbnail stays as it is.
                      if (!thumbnailFile.isEmpty())
                          p->thumbnail = thumbnailFile;
                      touch(id);
                      return id;
                  });
}

CatalogReply *FakeCatalogService::removePlaylist(qint64 id)
{
    return change(QStringLiteral("removePlaylist %1").arg(id), [this, id]() -> qint64 {
        const auto removed = m_playlists.removeIf([id](const Playlist &p) { return p.id == id; });
        return removed ? 0 : -1;
    });
}

CatalogReply *FakeCatalogService::removeVideo(qint64 playlistId, qint64 entryId)
{
    return change(QStringLiteral("removeVideo %1 %2").arg(playlistId).arg(entryId),
                  [this, playlistId, entryId]() -> qint64 {
                      Playlist *p = find(playlistId);
                      // removeIf() gives the number removed, so 0 means the entry was not there.
                      if (!p || !p->videos.removeIf([entryId](const Video &v) { return v.id == entryId; }))
                          return -1;
                      touch(playlistId);
                      return 0;
                  });
}

namespace {

// Asked total at once; all of them gone when it is done.
void trackRemoval(CatalogReply *reply, int total)
{
    reply->setProgress(0, total);
    // A refused or failed removal stays at 0 of total.
    QObject::connect(reply, &CatalogReply::finished, reply, [reply, total] {
        if (reply->outcome() == CatalogReply::Done)
            reply->setProgress(total, total);
    });
}

QString joined(const QList<qint64> &ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

} // namespace

CatalogReply *FakeCatalogService::removeVideos(qint64 playlistId, const QVariantList &entryIds)
{
    QList<qint64> ids;
    idsOf(entryIds, &ids);
    CatalogReply *reply = change(
            QStringLiteral("removeVideos %1 %2").arg(playlistId).arg(joined(ids)), [this, playlistId, ids]() -> qint64 {
                Playlist *p = find(playlistId);
                // Checks all ids before removing any: asked for 4 and 9 with only 4 in the
                // playlist, it removes nothing.
                for (qint64 id : ids)
                    if (!p || std::none_of(p->videos.cbegin(), p->videos.cend(), [id](const Video &v) {
                            return v.id == id;
                        }))
                        return -1;
                p->videos.removeIf([&ids](const Video &v) { return ids.contains(v.id); });
                touch(playlistId);
                return 0;
            });
    trackRemoval(reply, int(ids.size()));
    return reply;
}

CatalogReply *FakeCatalogService::removePlaylists(const QVariantList &given)
{
    QList<qint64> ids;
    idsOf(given, &ids);
    CatalogReply *reply = change(QStringLiteral("removePlaylists %1").arg(joined(ids)), [this, ids]() -> qint64 {
        // Checked in full before the removal below, so one unknown id leaves all the playlists in
        // place.
        for (qint64 id : ids)
            if (!find(id))
                return -1;
        m_playlists.removeIf([&ids](const Playlist &p) { return ids.contains(p.id); });
        return 0;
    });
    trackRemoval(reply, int(ids.size()));
    return reply;
}

CatalogReply *FakeCatalogService::moveVideo(qint64 playlistId, qint64 entryId, int index)
{
    // Shown at once, as a real catalog's model does; put back unless done.
    PagedListModel *model = m_videoModels.value(playlistId);
    // There is a model only if videos() was asked for this playlist.
    if (model)
        model->moveRow(model->rowWhere("id", entryId), index);
    CatalogReply *reply = change(QStringLiteral("moveVideo %1 %2 %3").arg(playlistId).arg(entryId).arg(index),
                                 [this, playlistId, entryId, index]() -> qint64 {
                                     Playlist *p = find(playlistId);
                                     if (!p)
                                         return -1;
                                     const auto from =
                                             std::find_if(p->videos.begin(), p->videos.end(),
                                                          [entryId](const Video &v) { return v.id == entryId; });
                                     // The index is the place the video ends up in, from 0 to size
                                     // - 1: moving A to 2 in A, B, C gives B, C, A.
                                     if (from == p->videos.end() || index < 0 || index >= p->videos.size())
                                         return -1;
                                     p->videos.move(from - p->videos.begin(), index);
                                     touch(playlistId);
                                     return 0;
                                 });
    connect(reply, &CatalogReply::finished, this, [this, reply, playlistId] {
        // The row was moved on screen before the answer, so loading again restores the stored
        // order. For a move that was done, change() has already reloaded.
        if (reply->outcome() != CatalogReply::Done)
            if (PagedListModel *shown = m_videoModels.value(playlistId))
                shown->reload();
    });
    return reply;
}

UploadJob *FakeCatalogService::sendVideo(qint64 playlistId, const QString &file)
{
    // Logged here and not through change(), so uploads are neither held nor refused, and a refusal
    // set by the test waits for the next real change.
    m_requests.append(QStringLiteral("send %1 %2").arg(playlistId).arg(file));
    emit changed();
    auto *job = new UploadJob(playlistId, localFileOf(file), this);
    QJSEngine::setObjectOwnership(job, QJSEngine::CppOwnership);
    // As a real catalog does once it has looked the playlist up.
    if (const Playlist *playlist = find(playlistId))
        job->setPlaylistTitle(playlist->title);
    m_uploads->append(job);
    return job;
}

void FakeCatalogService::moveUpload(UploadJob *job, qint64 done, qint64 total)
{
    // The first progress report also starts the job; later ones find it running.
    if (job->state() == UploadJob::Queued)
        job->setRunning();
    job->setProgress(done, total);
}

void FakeCatalogService::endUpload(UploadJob *job, UploadJob::State state, const QString &reason)
{
    // Added before the job finishes, so whoever hears the end already finds the video in the
    // catalog. It goes through addVideo(), so the log shows only the earlier "send".
    if (state == UploadJob::Done)
        addVideo(job->playlistId(), job->title(), {}, QUrl::fromLocalFile(job->file()).toString());
    job->finish(state, reason);
}

// Only counts the call; a problem stays until the test clears it with setProblem().
void FakeCatalogService::retry()
{
    ++m_retries;
    emit changed();
}

void FakeCatalogService::checkLive()
{
    ++m_liveChecks;
    emit changed();
    // The answer stays set, so repeated checks find the same until setLiveAnswer() changes it.
    setLive(m_liveAnswer);
}
