#pragma once

#include "platform/catalog/catalog_service.h"
#include "platform/catalog/local_catalog_store.h"
#include "platform/catalog/paged_list_model.h"
#include "platform/catalog/upload_list_model.h"
#include "platform/catalog/upload_queue.h"

#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The catalog on this machine (see LocalCatalogStore), as a service for the
// screens. Reads and changes run on one worker thread, which owns its
// database connection; uploads run one at a time on a second one with a
// connection of their own, so a long copy holds up no screen. Changes that
// another process (the command-line tool) commits are noticed within about
// a second, and every model then loads its rows again.
class LocalCatalog : public CatalogService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr int pageSize = 50;
    static constexpr int latestCount = 5;

    LocalCatalog(const QString &folder, VideoProbeFactory probeFactory, QObject *parent = nullptr);
    ~LocalCatalog() override;

    QAbstractItemModel *playlists() override { return m_playlists; }
    QAbstractItemModel *videos(qint64 playlistId) override;
    QAbstractItemModel *latestVideos() override { return m_latest; }
    QAbstractItemModel *uploads() override { return m_uploads; }
    QString problem() const override { return m_problem; }

    CatalogReply *createPlaylist(const QString &title, const QString &thumbnailFile) override;
    CatalogReply *updatePlaylist(qint64 id, const QString &title, const QString &thumbnailFile) override;
    CatalogReply *removePlaylist(qint64 id) override;
    CatalogReply *removeVideo(qint64 playlistId, qint64 entryId) override;
    CatalogReply *removeVideos(qint64 playlistId, const QVariantList &entryIds) override;
    CatalogReply *removePlaylists(const QVariantList &ids) override;
    CatalogReply *moveVideo(qint64 playlistId, qint64 entryId, int index) override;
    UploadJob *sendVideo(qint64 playlistId, const QString &file) override;
    void retry() override;

    // One page of rows as a worker read it.
    struct Page {
        QList<PagedListModel::Row> rows;
        qint64 total = 0;
        bool ok = false;
    };

private:
    using Result = LocalCatalogStore::Result;

    // A model's source that runs read (store, offset, count) on the reader.
    PagedListModel::Source pagedSource(std::function<Page(LocalCatalogStore &, qint64, int)> read);

    // Runs work with the reader's store on its thread, then done here with
    // its value, or with none when the catalog could not be opened.
    template<typename Value>
    void onReader(std::function<Value(LocalCatalogStore &)> work,
                  std::function<void(const std::optional<Value> &)> done);
    // A removal of several items: how many were asked, and what they are
    // called in its reason ("videos").
    struct Removal {
        int total = 0;
        QString items;
    };
    CatalogReply *change(std::function<Result(LocalCatalogStore &)> work, std::optional<Removal> removal = {});
    CatalogReply *removeEntries(qint64 playlistId, const QList<qint64> &entryIds);
    CatalogReply *removePlaylistIds(const QList<qint64> &ids);
    // Opens on the reader at the first work given to it; later work queues behind.
    void openOnce();
    void open();
    void refreshAll();
    void startNextUpload();
    void checkForOutsideChanges();

    QString m_folder;
    VideoProbeFactory m_probeFactory;
    QThreadPool m_reader;
    QThreadPool m_uploader;
    // Made, used and destroyed on their worker threads only.
    std::unique_ptr<LocalCatalogStore> m_readerStore;
    std::unique_ptr<LocalCatalogStore> m_uploadStore;
    std::unique_ptr<VideoProbe> m_probe;

    PagedListModel *m_playlists;
    PagedListModel *m_latest;
    QHash<qint64, PagedListModel *> m_videos;
    UploadListModel *m_uploads;
    UploadQueue m_queue {1}; // one at a time: copies to one disk would only compete, and share one store
    QString m_problem;
    QTimer m_watch;
    qint64 m_dataVersion = -1;
    bool m_openAsked = false;
};
