#pragma once

#include "platform/catalog/catalog_service.h"
#include "platform/catalog/paged_list_model.h"
#include "platform/catalog/upload_list_model.h"
#include "platform/catalog/upload_queue.h"
#include "platform/catalog/video_probe.h"
#include "platform/peertube/peertube_catalog_answers.h"
#include "platform/peertube/peertube_session.h"
#include "platform/peertube/peertube_settings.h"
#include "platform/peertube/peertube_upload.h"
#include "platform/peertube/peertube_upload_journal.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

// The catalog on the service's PeerTube instance, spoken to through the
// session the sign-in provider signed in: the account's own regular
// playlists, their elements, its latest videos; playlists made and removed;
// videos checked with the player, sent with the resumable upload, a few at
// a time, and added to their playlist. Nothing is asked of the instance before
// someone is signed in; every model loads again once someone is. Uploads
// queued or under way are kept in a journal; at the next start each is
// queued again, in its order, if its file is unchanged, one cut short goes
// on where it stood, and one whose video the instance holds is added to its
// playlist. Entries another live process runs are left to it.
class PeerTubeCatalog : public CatalogService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr int pageSize = 100; // the most a list request of the instance gives
    static constexpr int latestCount = 5;
    static constexpr qint64 maxThumbnailBytes = 4'000'000;
    static constexpr int removalsAtOnce = 4;
    // Uploads sent at once. Over a link that limits each connection, three
    // take about three times the bandwidth of one; more add little, since
    // an instance's own disk and a home line's total soon become the limit
    // (docs/performance.md).
    static constexpr int defaultParallelUploads = 3;

    // probeFactory makes what checks each video before it is sent; journalPath
    // is where uploads queued or under way are kept, empty keeps none.
    PeerTubeCatalog(std::shared_ptr<PeerTubeSession> session, const PeerTubeSettings &settings,
                    VideoProbeFactory probeFactory, const QString &journalPath = {}, QObject *parent = nullptr);
    ~PeerTubeCatalog() override;

    QAbstractItemModel *playlists() override { return m_playlists; }
    QAbstractItemModel *videos(qint64 playlistId) override;
    QAbstractItemModel *latestVideos() override { return m_latest; }
    QAbstractItemModel *uploads() override { return m_uploads; }
    QString problem() const override { return {}; }
    QUrl pictureOrigin() const override;

    CatalogReply *createPlaylist(const QString &title, const QString &thumbnailFile) override;
    CatalogReply *updatePlaylist(qint64 id, const QString &title, const QString &thumbnailFile) override;
    CatalogReply *removePlaylist(qint64 id) override;
    CatalogReply *removeVideo(qint64 playlistId, qint64 entryId) override;
    // One request for each, at most removalsAtOnce at a time; the models
    // load again once all have answered, whatever they answered.
    CatalogReply *removeVideos(qint64 playlistId, const QVariantList &entryIds) override;
    CatalogReply *removePlaylists(const QVariantList &ids) override;
    CatalogReply *moveVideo(qint64 playlistId, qint64 entryId, int index) override;
    UploadJob *sendVideo(qint64 playlistId, const QString &file) override;
    void retry() override { refreshAll(); }
    void checkLive() override;

    // How many uploads are sent at once from now on (at least one).
    void setParallelUploads(int count);
    int parallelUploads() const { return m_queue.limit(); }

    // The name a video is sent under: the file's base name, trimmed, cut to
    // or padded to the instance's 3 to 120 characters.
    static QString videoNameOf(const QString &file);

private:
    using Rows = QList<PagedListModel::Row>;
    using RowOf = std::function<PagedListModel::Row(const QJsonObject &)>;
    using AccountHandler = std::function<void(const std::optional<PeerTubeAccount> &, const QString &problem)>;

    // Fetches count rows from offset of the list at path (with query),
    // a page of at most pageSize at a time.
    void fetchRows(const QString &path, const QString &query, qint64 offset, int count, RowOf rowOf,
                   PagedListModel::Deliver deliver, Rows sofar = {});
    // The signed-in account, asked of the instance again when fresh is set
    // (but for the first time after a sign-in that read it); else the
    // answer to a question under way does.
    void withAccount(bool fresh, AccountHandler done);
    // The instance's limit on an upload chunk (0: none) to done: asked of
    // the instance once, by whoever needs it first, and asked again after
    // an answer that could not be had.
    void withChunkCap(std::function<void(qint64)> done);
    void get(const QString &path, const QString &query, std::function<void(QNetworkReply *)> done);
    // Sends a change and finishes reply with its answer; then runs after.
    void change(CatalogReply *reply, const QNetworkRequest &request, PeerTubeSession::Send send,
                std::function<void()> after);
    // Checks a playlist's title and makes its thumbnail a JPEG (off this
    // thread); then send gets them, or the reply is refused with the reason.
    CatalogReply *playlistChange(const QString &title, const QString &thumbnailFile,
                                 std::function<void(CatalogReply *, const QString &, const QByteArray &)> send);
    void postPlaylist(CatalogReply *reply, const QString &title, const QByteArray &thumbnail);
    // Deletes what is at each of paths (API paths), each item called items
    // in the reason; removed(i) runs as the i-th goes, after once all have
    // answered. A removal of one finishes as its answer did.
    CatalogReply *removeEach(const QStringList &paths, const QString &items, std::function<void(qsizetype)> removed,
                             std::function<void()> after);
    struct Removals; // a removeEach() under way
    void sendNextRemoval(const std::shared_ptr<Removals> &removals);
    void refreshAll();
    void reloadVideos(qint64 playlistId);
    void onTokensChanged();
    // Starts waiting jobs while fewer run than the queue allows.
    void startNextUpload();
    void startUpload(UploadJob *job);
    // Asks the instance for its chunk limit, once, and the account, then sends job.
    void uploadWithLimits(UploadJob *job);
    void upload(UploadJob *job, qint64 chunkCap, const PeerTubeAccount &account);
    // failures: passing failures of this add so far, for its back-off.
    void addToPlaylist(UploadJob *job, qint64 videoId, int failures = 0);
    // Deletes a video this catalog sent, once its job was cancelled.
    void deleteSentVideo(qint64 videoId);
    void endUpload(UploadJob *job, UploadJob::State state, const QString &reason);
    void resumeJournaledUploads();
    // Asks the instance for the title of each unfinished job's playlist that
    // has none yet; only once signed in.
    void nameUploadPlaylists();
    // Keeps job's entry, already in the journal, there until the job ends.
    void keepJournaledUntilOver(UploadJob *job, const PeerTubeUploadJournal::Entry &entry);
    // A failed job whose video the instance holds, not in its playlist, is
    // retried by adding that video again: sending it anew would make a
    // second copy of it on the instance.
    UploadJob *sendAgain(UploadJob *failed) override;
    // Queues a job for file, journaled; with sentVideoId, the instance holds
    // its video already and the job only adds it to the playlist.
    UploadJob *queueUpload(qint64 playlistId, const QString &file, qint64 sentVideoId);

    std::shared_ptr<PeerTubeSession> m_session;
    PeerTubeSettings m_settings;
    PagedListModel *m_playlists;
    PagedListModel *m_latest;
    QHash<qint64, PagedListModel *> m_videos;
    UploadListModel *m_uploads;
    UploadQueue m_queue {defaultParallelUploads};
    QHash<UploadJob *, QPointer<PeerTubeUpload>> m_sending; // each running job's upload, while its bytes go
    QList<QPointer<UploadJob>> m_checkedWhileSignedOut;     // running jobs, checked, waiting for a sign-in
    PeerTubeUploadJournal m_journal;
    QHash<UploadJob *, PeerTubeUploadJournal::Entry> m_entries; // as queued or found in the journal
    QHash<const UploadJob *, qint64> m_sentNotAdded;            // failed jobs' videos that the instance holds
    QSet<qint64> m_naming; // playlists whose titles are being asked for, for the uploads' panel
    std::optional<PeerTubeAccount> m_account;
    bool m_accountJustSignedIn = false;                   // read by the sign-in: a first fresh ask need not ask again
    int m_accountAsks = 0;                                // questions under way
    QList<AccountHandler> m_accountJoiners;               // waiting for the next answer to one
    std::optional<qint64> m_chunkCap;                     // the instance's, once read
    QList<std::function<void(qint64)>> m_chunkCapWaiters; // while it is asked
    bool m_signedIn = false;
    VideoProbeFactory m_probeFactory;
    QThreadPool m_worker; // re-encodes thumbnails
    QThreadPool m_prober; // checks videos, so a slow one holds up no thumbnail
};
