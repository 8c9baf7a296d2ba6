#pragma once

#include "platform/catalog/catalog_service.h"
#include "platform/catalog/paged_list_model.h"
#include "platform/catalog/upload_list_model.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// A catalog held in memory that the test fills and that answers as told:
// changes are done at once unless the next answer was set to a refusal or a
// failure, or holdChanges keeps every reply pending until answerHeld().
// Models page pageSize rows at a time and load them again after a change,
// as a real catalog's do. Uploads only move when the test moves them.
class FakeCatalogService : public CatalogService {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TestServices.useFakeCatalog().")

    Q_PROPERTY(bool holdChanges MEMBER m_holdChanges NOTIFY changed)
    Q_PROPERTY(int retries READ retries NOTIFY changed)
    // Each change asked for, as "create <title> <thumbnail>", "update <id>
    // <title> <thumbnail>", "removePlaylist <id>", "removeVideo <playlist>
    // <entry>", "removeVideos <playlist> <entry>,<entry>…", "removePlaylists
    // <id>,<id>…", "moveVideo <playlist> <entry> <index>" or "send <playlist>
    // <file>". Removals of several are all or nothing, as locally.
    Q_PROPERTY(QStringList requests READ requests NOTIFY changed)
    // How often the screens asked whether a live is on the air.
    Q_PROPERTY(int liveChecks READ liveChecks NOTIFY changed)

public:
    static constexpr int pageSize = 20;

    explicit FakeCatalogService(QObject *parent = nullptr);

    QAbstractItemModel *playlists() override { return m_playlistModel; }
    QAbstractItemModel *videos(qint64 playlistId) override;
    QAbstractItemModel *latestVideos() override { return m_latestModel; }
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
    void checkLive() override;

    // Adds a playlist as the most recently changed one; gives its id.
    Q_INVOKABLE qint64 addPlaylist(const QString &title, const QString &thumbnail = {});
    // Adds a video to a playlist as the latest one; gives its entry id.
    Q_INVOKABLE qint64 addVideo(qint64 playlistId, const QString &title, const QString &thumbnail = {},
                                const QString &file = {});
    // Adds an element whose video cannot be watched (deleted, private).
    Q_INVOKABLE qint64 addUnavailableVideo(qint64 playlistId, const QString &title);
    Q_INVOKABLE void setProblem(const QString &problem);
    // What the next live checks find.
    Q_INVOKABLE void setLiveAnswer(CatalogService::Live live) { m_liveAnswer = live; }
    // The next change is refused (or fails) with reason instead of done.
    Q_INVOKABLE void refuseNext(const QString &reason);
    Q_INVOKABLE void failNext(const QString &reason);
    // Answers every held change as it would have been answered.
    Q_INVOKABLE void answerHeld();
    Q_INVOKABLE void moveUpload(UploadJob *job, qint64 done, qint64 total);
    // Says why a job under way waits.
    Q_INVOKABLE void noteUpload(UploadJob *job, const QString &reason) { job->setReason(reason); }
    // Ends an upload; a done one adds its video to its playlist.
    Q_INVOKABLE void endUpload(UploadJob *job, UploadJob::State state, const QString &reason = {});

    int retries() const { return m_retries; }
    QStringList requests() const { return m_requests; }
    int liveChecks() const { return m_liveChecks; }

signals:
    void changed();

private:
    struct Video {
        qint64 id;
        QString title;
        QString thumbnail;
        QString file;
        qint64 added;
        bool unavailable;
    };
    struct Playlist {
        qint64 id;
        QString title;
        QString thumbnail;
        qint64 changed;
        QList<Video> videos; // in the playlist's order: latest first, unless moved
    };

    // Runs apply (the change, giving the new id or -1 for "not found") and
    // answers, now or when the held changes are answered.
    CatalogReply *change(const QString &request, std::function<qint64()> apply);
    PagedListModel *pagedOver(const QList<QByteArray> &roles, std::function<QList<PagedListModel::Row>()> rows);
    Playlist *find(qint64 id);
    void touch(qint64 playlistId);
    void reloadAll();

    QList<Playlist> m_playlists; // most recently changed first
    PagedListModel *m_playlistModel;
    PagedListModel *m_latestModel;
    QHash<qint64, PagedListModel *> m_videoModels;
    UploadListModel *m_uploads;
    QString m_problem;
    bool m_holdChanges = false;
    QList<std::function<void()>> m_held;
    CatalogReply::Outcome m_nextOutcome = CatalogReply::Done;
    QString m_nextReason;
    int m_retries = 0;
    int m_liveChecks = 0;
    Live m_liveAnswer = NoLives;
    QStringList m_requests;
    qint64 m_lastId = 0;
    qint64 m_clock = 0;
};
