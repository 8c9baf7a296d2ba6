/*
 * Serves a catalog kept in a local database without blocking the thread that asks. Reads and
 * changes other than uploads run on one worker thread with its own store, uploads on a second with
 * another, and both post their results back to this object's thread, where the models, replies and
 * jobs are touched. The first request opens the catalog, and the opening is queued ahead of the
 * work that asked for it. A change that succeeds, a finished upload or another connection's commit
 * seen by the timer makes the models load again.
 */
#include "platform/catalog/local_catalog.h"

#include "platform/catalog/catalog_rules.h"
#include "platform/services/logging.h"

#include <QDir>
#include <QJSEngine>
#include <QUrl>

namespace {

QString addressOf(const QString &path)
{
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

// The values go by position, so their order has to match playlistRoles, and videoRoles in the
// overload below.
PagedListModel::Row rowOf(const LocalCatalogStore::Playlist &p)
{
    return {p.id, p.title, addressOf(p.thumbnail), p.videoCount, p.changed, p.subtitle};
}

PagedListModel::Row rowOf(const LocalCatalogStore::Entry &e)
{
    // A video is there to be played, unless its row names a file outside the catalog.
    return {e.id,         e.playlistId,      e.title, addressOf(e.thumbnail),
            e.durationMs, addressOf(e.file), e.added, e.file.isEmpty()};
}

// What the app says about a catalog whose rows name files outside it
// (a catalog someone else made): those files are not touched.
QString outsideProblem(const QString &database, const QStringList &outside)
{
    if (outside.isEmpty())
        return {};
    constexpr int named = 3;
    // With five files outside, three are named and " and 2 more" follows. The four texts go into
    // one arg() call, which replaces all places in a single pass, so a file name that holds "%1"
    // is not taken for a place itself.
    return QStringLiteral("The catalog %1 names files outside its folder (%2%3); they are never opened or removed. "
                          "Remove those entries with quorvell-catalog, or use another catalog.")
            .arg(QDir::toNativeSeparators(database), outside.mid(0, named).join(u", "_qs),
                 outside.size() > named ? QStringLiteral(" and %1 more").arg(outside.size() - named) : QString());
}

// The item's type picks the rowOf() overload. The result's success travels with the page, since a
// failed read and an empty list both come without rows.
template<typename Item>
LocalCatalog::Page pageOf(const LocalCatalogStore::Result &result, const QList<Item> &items, qint64 total)
{
    LocalCatalog::Page page {{}, total, result.ok()};
    for (const Item &item : items)
        page.rows.append(rowOf(item));
    return page;
}

} // namespace

LocalCatalog::LocalCatalog(const QString &folder, VideoProbeFactory probeFactory, QObject *parent)
    : CatalogService(parent), m_folder(folder), m_probeFactory(std::move(probeFactory))
{
    // One thread each that never expires: a connection belongs to the
    // thread that opened it.
    for (QThreadPool *pool : {&m_reader, &m_uploader}) {
        // A single thread also runs its tasks in the order they were queued. onReader() counts on
        // that: the store is opened before the first work that needs it, and the destructor's
        // reset comes after all earlier work.
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    m_playlists = new PagedListModel(
            playlistRoles,
            [this](qint64 offset, int count, PagedListModel::Deliver deliver) {
                // The words as they are when the page is asked for.
                pagedSource([search = playlistSearch()](LocalCatalogStore &store, qint64 offset, int count) {
                    // This part runs on the reader thread, so it works on the copied search words
                    // and not on this object's.
                    QList<LocalCatalogStore::Playlist> items;
                    qint64 total = 0;
                    const Result result = store.playlists(offset, count, &items, &total, search);
                    return pageOf(result, items, total);
                })(offset, count, std::move(deliver));
            },
            pageSize, this);
    connect(this, &CatalogService::playlistSearchChanged, m_playlists, &PagedListModel::restart);
    // The newest videos are one page of at most latestCount rows: offset and count are ignored,
    // and the total is simply what was found.
    m_latest = new PagedListModel(videoRoles, pagedSource([](LocalCatalogStore &store, qint64, int) {
                                      QList<LocalCatalogStore::Entry> items;
                                      const Result result = store.latestVideos(latestCount, &items);
                                      return pageOf(result, items, items.size());
                                  }),
                                  latestCount, this);
    m_uploads = new UploadListModel(this);

    // Another process's commits show in SQLite's data version; a file
    // watcher would miss writes that only touch the write-ahead log. Its
    // first look, a second in, also opens the catalog if nothing asked for
    // it before: the window's first frame does not share the processor with
    // creating or opening the database, and the first pages are still read
    // before the splash ends.
    m_watch.setInterval(1000);
    connect(&m_watch, &QTimer::timeout, this, &LocalCatalog::checkForOutsideChanges);
    m_watch.start();
}

LocalCatalog::~LocalCatalog()
{
    // The order matters: no new checks are queued, then running uploads are told to stop, as the
    // waits below would otherwise last as long as a whole copy. Results still posted to this
    // object are dropped by Qt once it is gone.
    m_watch.stop();
    m_queue.cancelAll();
    // The stores go on the threads that made their connections (start(),
    // not a future: waiting on one may run the task on this thread).
    m_reader.start([this] { m_readerStore.reset(); });
    m_uploader.start([this] {
        m_uploadStore.reset();
        m_probe.reset();
    });
    m_reader.waitForDone();
    m_uploader.waitForDone();
}

// Runs work on the reader thread and hands its value to done on this object's thread, through the
// event loop and so never before this call returns. When the catalog could not be opened, work is
// skipped and done gets an empty optional, which each caller has to handle.
template<typename Value>
void LocalCatalog::onReader(std::function<Value(LocalCatalogStore &)> work,
                            std::function<void(const std::optional<Value> &)> done)
{
    openOnce();
    m_reader.start([this, work = std::move(work), done = std::move(done)] {
        // Whether there is a store is asked here and not before queuing, because only the reader
        // thread may touch m_readerStore, and an opening queued earlier may not have run yet.
        std::optional<Value> value;
        if (m_readerStore)
            value = work(*m_readerStore);
        // The destructor waits for this thread, so this object still exists.
        QMetaObject::invokeMethod(
                this, [done, value] { done(value); }, Qt::QueuedConnection);
    });
}

// Turns a read of the store into a source for a PagedListModel. A total of -1 stands for a page
// that could not be read, as 0 would mean an empty list.
PagedListModel::Source LocalCatalog::pagedSource(std::function<Page(LocalCatalogStore &, qint64, int)> read)
{
    return [this, read = std::move(read)](qint64 offset, int count, PagedListModel::Deliver deliver) {
        onReader<Page>([read, offset, count](LocalCatalogStore &store) { return read(store, offset, count); },
                       [deliver](const std::optional<Page> &page) {
                           if (page && page->ok)
                               deliver(page->rows, page->total);
                           else
                               deliver({}, -1);
                       });
    };
}

void LocalCatalog::openOnce()
{
    if (m_openAsked)
        return;
    // Set before the outcome is known and not cleared on failure, so a catalog that does not open
    // is not tried again at each request or timer tick; retry() is the way to do that.
    m_openAsked = true;
    open();
}

// Opens the store on the reader thread, replacing one that is there, then reports the outcome. A
// store that failed is dropped, so later work finds none. A problem does not always mean a closed
// catalog: one that names outside files stays in use with the warning set.
void LocalCatalog::open()
{
    m_reader.start([this] {
        m_readerStore = std::make_unique<LocalCatalogStore>(m_folder);
        const Result opened = m_readerStore->open();
        QString problem = opened.message;
        if (!opened.ok())
            m_readerStore.reset();
        else
            problem = outsideProblem(m_readerStore->databasePath(), m_readerStore->namesOutside());
        // The starting point for checkForOutsideChanges(). This result is posted before that of
        // any later check, so m_dataVersion is set by the time the first comparison is made.
        const qint64 version = m_readerStore ? m_readerStore->dataVersion() : -1;
        QMetaObject::invokeMethod(
                this,
                [this, problem, version] {
                    m_dataVersion = version;
                    if (m_problem != problem) {
                        m_problem = problem;
                        emit problemChanged();
                    }
                    if (!problem.isEmpty())
                        qCWarning(lcServices, "%s", qUtf8Printable(problem));
                    // Done after a failure too: the models then ask again and learn that nothing
                    // can be read.
                    refreshAll();
                },
                Qt::QueuedConnection);
    });
}

// Goes by the problem shown, so it also reopens a working catalog that names outside files, and
// the warning goes once those entries are removed.
void LocalCatalog::retry()
{
    if (!m_problem.isEmpty())
        open();
}

// Each playlist gets one model, made at the first request and kept, so every view of it shares the
// same rows and moveVideo() and refreshAll() can find it by the playlist's id.
QAbstractItemModel *LocalCatalog::videos(qint64 playlistId)
{
    if (PagedListModel *model = m_videos.value(playlistId))
        return model;
    auto *model = new PagedListModel(videoRoles,
                                     pagedSource([playlistId](LocalCatalogStore &store, qint64 offset, int count) {
                                         QList<LocalCatalogStore::Entry> items;
                                         qint64 total = 0;
                                         const Result result = store.videos(playlistId, offset, count, &items, &total);
                                         return pageOf(result, items, total);
                                     }),
                                     pageSize, this);
    m_videos.insert(playlistId, model);
    model->reload();
    return model;
}

void LocalCatalog::refreshAll()
{
    m_playlists->reload();
    m_latest->reload();
    for (PagedListModel *model : std::as_const(m_videos))
        model->reload();
}

void LocalCatalog::checkForOutsideChanges()
{
    onReader<qint64>([](LocalCatalogStore &store) { return store.dataVersion(); },
                     [this](const std::optional<qint64> &version) {
                         // No store or a negative version means that nothing could be learned, and
                         // the old version stays for the next tick to compare with.
                         if (!version || *version < 0 || *version == m_dataVersion)
                             return;
                         m_dataVersion = *version;
                         refreshAll();
                     });
}

// Runs a change on the reader thread and returns at once with a reply that is finished later. A
// removal passes its item count and noun, for the progress and for the message when it fails.
CatalogReply *LocalCatalog::change(std::function<Result(LocalCatalogStore &)> work, std::optional<Removal> removal)
{
    auto *reply = new CatalogReply(this);
    if (removal)
        reply->setProgress(0, removal->total);
    // The reply may be deleted before the answer comes; the guarded pointer then reads as null.
    QPointer<CatalogReply> target(reply);
    onReader<Result>([work = std::move(work)](LocalCatalogStore &store) { return work(store); },
                     [this, target, removal](const std::optional<Result> &answer) {
                         if (!target)
                             return;
                         // All or nothing: a removal of several that failed removed none.
                         const auto failedReason = [&removal](const QString &why) {
                             // Removing one item gives the plain reason; with three, the message
                             // says that 0 of 3 went, and why.
                             return removal && removal->total > 1
                                     ? CatalogReply::partlyRemoved(0, removal->total, removal->items, {why})
                                     : why;
                         };
                         // Without a store the work never ran. The opening's result was delivered
                         // earlier, so m_problem already holds the reason.
                         if (!answer) {
                             target->finish(CatalogReply::Failed, failedReason(m_problem));
                             return;
                         }
                         const Result &result = *answer;
                         switch (result.status) {
                         case Result::Ok:
                             if (removal)
                                 target->setProgress(removal->total, removal->total);
                             target->finish(CatalogReply::Done, {}, result.id);
                             refreshAll();
                             return;
                         // A refusal is an answer to the request and not a fault of the catalog,
                         // so it is not logged.
                         case Result::Refused:
                         case Result::Cancelled:
                             target->finish(CatalogReply::Refused, result.message);
                             return;
                         case Result::Failed:
                             qCWarning(lcServices, "%s", qUtf8Printable(result.message));
                             target->finish(CatalogReply::Failed, failedReason(result.message));
                             return;
                         }
                     });
    return reply;
}

CatalogReply *LocalCatalog::createPlaylist(const QString &title, const QString &thumbnailFile)
{
    return change([title, thumbnail = localFileOf(thumbnailFile)](LocalCatalogStore &store) {
        return store.createPlaylist(title, thumbnail);
    });
}

CatalogReply *LocalCatalog::updatePlaylist(qint64 id, const QString &title, const QString &thumbnailFile)
{
    // An empty file means that the thumbnail stays as it is: the store gets no value instead of an
    // empty path.
    const QString thumbnail = localFileOf(thumbnailFile);
    CatalogReply *reply = change([id, title, thumbnail](LocalCatalogStore &store) {
        return store.updatePlaylist(id, title, thumbnail.isEmpty() ? std::nullopt : std::optional(thumbnail));
    });
    // The uploads' panel names the playlist as it is called now.
    connect(reply, &CatalogReply::finished, this, [this, reply, id, title] {
        QString problem;
        // The title goes through the catalog's own rule again so that the panel does not show the
        // raw input. The problem is not looked at, as the change is already done.
        if (reply->outcome() == CatalogReply::Done)
            m_uploads->namePlaylist(id, CatalogRules::title(title, &problem));
    });
    return reply;
}

CatalogReply *LocalCatalog::removePlaylist(qint64 id)
{
    return removePlaylistIds({id});
}

CatalogReply *LocalCatalog::removePlaylists(const QVariantList &given)
{
    QList<qint64> ids;
    // A list that idsOf() turns down ends here with a refused reply, and the catalog is not asked.
    if (!idsOf(given, &ids))
        return refusedIds(QStringLiteral("Playlist"));
    return removePlaylistIds(ids);
}

CatalogReply *LocalCatalog::removePlaylistIds(const QList<qint64> &ids)
{
    CatalogReply *reply = change([ids](LocalCatalogStore &store) { return store.removePlaylists(ids); },
                                 Removal {int(ids.size()), QStringLiteral("playlists")});
    // Uploads into a playlist are called off only once its removal is done; after a failed removal
    // they go on.
    connect(reply, &CatalogReply::finished, this, [this, reply, ids] {
        if (reply->outcome() == CatalogReply::Done)
            for (qint64 id : ids)
                m_queue.cancelForRemovedPlaylist(id);
    });
    return reply;
}

CatalogReply *LocalCatalog::removeVideo(qint64 playlistId, qint64 entryId)
{
    return removeEntries(playlistId, {entryId});
}

CatalogReply *LocalCatalog::removeVideos(qint64 playlistId, const QVariantList &entryIds)
{
    QList<qint64> ids;
    if (!idsOf(entryIds, &ids))
        return refusedIds(QStringLiteral("Entry"));
    return removeEntries(playlistId, ids);
}

CatalogReply *LocalCatalog::removeEntries(qint64 playlistId, const QList<qint64> &entryIds)
{
    return change([playlistId, entryIds](LocalCatalogStore &store) { return store.removeVideos(playlistId, entryIds); },
                  Removal {int(entryIds.size()), QStringLiteral("videos")});
}

// Moves the card at once and the catalog afterwards. When the entry is not among the loaded rows,
// or index lies outside them, there is no neighbour to go by and the store gets the plain index.
CatalogReply *LocalCatalog::moveVideo(qint64 playlistId, qint64 entryId, int index)
{
    PagedListModel *model = m_videos.value(playlistId);
    const int from = model ? model->rowWhere("id", entryId) : -1;
    const bool shown = from >= 0 && index >= 0 && index < model->rowCount();
    CatalogReply *reply = nullptr;
    if (shown) {
        // The place is the one the grid shows: after the card now before
        // it. That is what the administrator saw, even if another process
        // changed the order meanwhile, and the catalog finds it through
        // the order's index, where a place is counted from the start.
        model->moveRow(from, index);
        // Read after moveRow(), as the neighbour depends on it: moving B in A B C D to index 3
        // gives A C D B, so B goes after D, while row 2 held C before the move. Index 0 has no
        // neighbour.
        const std::optional<qint64> previous =
                index > 0 ? std::optional(model->get(index - 1).value(u"id"_qs).toLongLong()) : std::nullopt;
        reply = change([playlistId, entryId, previous](LocalCatalogStore &store) {
            return store.moveVideoAfter(playlistId, entryId, previous);
        });
    } else {
        reply = change([playlistId, entryId, index](LocalCatalogStore &store) {
            return store.moveVideo(playlistId, entryId, index);
        });
    }
    // A done move reloads every model; one that was not puts the card back.
    connect(reply, &CatalogReply::finished, this, [this, reply, playlistId] {
        if (reply->outcome() != CatalogReply::Done)
            if (PagedListModel *shown = m_videos.value(playlistId))
                shown->reload();
    });
    return reply;
}

// Returns the job at once, while its playlist's title is looked up on the reader thread and the
// copying waits its turn in the queue.
UploadJob *LocalCatalog::sendVideo(qint64 playlistId, const QString &file)
{
    auto *job = new UploadJob(playlistId, localFileOf(file), this);
    // The QML engine may not garbage-collect the job when a script lets go of it, as the list and
    // the queue still use it.
    QJSEngine::setObjectOwnership(job, QJSEngine::CppOwnership);
    m_uploads->append(job);
    QPointer<UploadJob> named(job);
    onReader<QString>(
            [playlistId](LocalCatalogStore &store) {
                QString title;
                store.findPlaylist(playlistId, &title);
                return title;
            },
            [named](const std::optional<QString> &title) {
                if (named && title)
                    named->setPlaylistTitle(*title);
            });
    m_queue.append(job);
    startNextUpload();
    return job;
}

// Called after each job is added and again when one ends, so the queue moves on by itself. The
// task copies what it needs from the job, which may be deleted while the upload runs; the cancel
// flag is shared and outlives it.
void LocalCatalog::startNextUpload()
{
    UploadJob *job = m_queue.startNext();
    if (!job)
        return;
    QPointer<UploadJob> target(job);
    const auto cancel = job->cancelFlag();
    m_uploader.start([this, target, cancel, playlistId = job->playlistId(), file = job->file()] {
        // The answer when there is no probe; a store that does not open replaces it with its own
        // reason.
        Result result {Result::Failed, QStringLiteral("The catalog cannot be used.")};
        // Opened by the first upload, on the thread that will use it. A failure keeps nothing, so
        // the next upload tries again.
        if (!m_uploadStore) {
            auto store = std::make_unique<LocalCatalogStore>(m_folder);
            const Result opened = store->open();
            if (opened.ok())
                m_uploadStore = std::move(store);
            else
                result = opened;
        }
        if (!m_probe)
            m_probe = m_probeFactory();
        if (m_uploadStore && m_probe) {
            m_probe->setCancelFlag(cancel);
            result = m_uploadStore->addVideo(playlistId, file, *m_probe,
                                             [this, target, cancel](qint64 done, qint64 total) {
                                                 QMetaObject::invokeMethod(
                                                         this,
                                                         [target, done, total] {
                                                             if (target)
                                                                 target->setProgress(done, total);
                                                         },
                                                         Qt::QueuedConnection);
                                                 // Returning false asks addVideo() to stop, so a
                                                 // cancel is noticed at each progress report as well
                                                 // as by the probe.
                                                 return !*cancel;
                                             });
            // Its playlist went meanwhile, here or in another program: the
            // send is called off rather than failed.
            if (result.status == Result::Refused && m_uploadStore->findPlaylist(playlistId).status == Result::Refused)
                result = {Result::Cancelled, UploadQueue::playlistRemoved()};
            // Called off while the video was read: cancelled, not refused.
            else if (!result.ok() && *cancel)
                result = {Result::Cancelled, QStringLiteral("Cancelled.")};
        }
        QMetaObject::invokeMethod(
                this,
                [this, target, result] {
                    // Comes before startNextUpload() and also when the job is gone, so that the
                    // queue no longer counts it as running.
                    m_queue.release(target);
                    if (target) {
                        switch (result.status) {
                        case Result::Ok:
                            target->finish(UploadJob::Done);
                            break;
                        case Result::Cancelled:
                            target->finish(UploadJob::Cancelled, result.message);
                            break;
                        // A refused video ends as failed too, with the store's reason as its
                        // message.
                        default:
                            qCWarning(lcServices, "Sending %s failed: %s", qUtf8Printable(target->file()),
                                      qUtf8Printable(result.message));
                            target->finish(UploadJob::Failed, result.message);
                        }
                    }
                    // Outside the check of the job, as the video is in the catalog even if its job
                    // was deleted meanwhile.
                    if (result.ok())
                        refreshAll();
                    startNextUpload();
                },
                Qt::QueuedConnection);
    });
}
