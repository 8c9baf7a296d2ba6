#pragma once

#include "platform/catalog/catalog_reply.h"
#include "platform/catalog/upload_job.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Everything the screens show or change about content: the playlists, one
// playlist's videos, the latest videos, and the uploads under way. Models
// are paged (canFetchMore/fetchMore) and update themselves after every
// change, whoever made it; changes answer through a CatalogReply.
class CatalogService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The catalog service is registered with PlatformServices.")

    Q_PROPERTY(QAbstractItemModel *playlists READ playlists CONSTANT)
    Q_PROPERTY(QAbstractItemModel *latestVideos READ latestVideos CONSTANT)
    Q_PROPERTY(QAbstractItemModel *uploads READ uploads CONSTANT)
    // Why the catalog cannot be used (naming its file), or empty.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    // Whether one of the user's lives is on the air, where the backend
    // has lives at all.
    Q_PROPERTY(Live live READ live NOTIFY liveChanged)
    // What playlists() is narrowed to: the playlists whose title holds
    // every word typed, ignoring case and accents; blank shows them all.
    Q_PROPERTY(QString playlistSearch READ playlistSearch WRITE setPlaylistSearch NOTIFY playlistSearchChanged)

public:
    enum Live {
        NoLives, // the backend has no lives: nothing to show
        OnAir,
        OffAir,
    };
    Q_ENUM(Live)

    using QObject::QObject;

    // Roles of playlists(): id, title, thumbnail (an address an Image shows,
    // or empty), videoCount, changed, subtitle.
    static inline const QList<QByteArray> playlistRoles {"id",         "title",   "thumbnail",
                                                         "videoCount", "changed", "subtitle"};
    virtual QAbstractItemModel *playlists() = 0;
    // Roles: id (the entry's), playlistId, title, thumbnail, durationMs,
    // file (a local address where the backend has one), added, and
    // unavailable (a deleted or private video the playlist still lists).
    static inline const QList<QByteArray> videoRoles {"id",         "playlistId", "title", "thumbnail",
                                                      "durationMs", "file",       "added", "unavailable"};
    Q_INVOKABLE virtual QAbstractItemModel *videos(qint64 playlistId) = 0;
    // The five videos added last, across playlists; the roles of videos().
    virtual QAbstractItemModel *latestVideos() = 0;
    // Role job: the UploadJob.
    virtual QAbstractItemModel *uploads() = 0;
    virtual QString problem() const = 0;
    // The server the catalog's pictures come from, when it has one: plain
    // HTTP pictures are taken from it alone, and only on loopback.
    virtual QUrl pictureOrigin() const { return {}; }

    // createPlaylist and sendVideo take a local path, or from QML the
    // file: address a picker gave.
    Q_INVOKABLE virtual CatalogReply *createPlaylist(const QString &title, const QString &thumbnailFile) = 0;
    // A new title (the rules of createPlaylist) and, unless thumbnailFile
    // is empty, a new thumbnail; an empty one keeps the picture it has.
    Q_INVOKABLE virtual CatalogReply *updatePlaylist(qint64 id, const QString &title, const QString &thumbnailFile) = 0;
    Q_INVOKABLE virtual CatalogReply *removePlaylist(qint64 id) = 0;
    Q_INVOKABLE virtual CatalogReply *removeVideo(qint64 playlistId, qint64 entryId) = 0;
    // Several at once (from QML a JS array of ids; an id given twice counts
    // once). The reply's removed and total follow the removal; it is Done
    // when all went, Refused when the request cannot be carried out, and
    // Failed, saying how many went and why the others did not, otherwise.
    Q_INVOKABLE virtual CatalogReply *removeVideos(qint64 playlistId, const QVariantList &entryIds) = 0;
    Q_INVOKABLE virtual CatalogReply *removePlaylists(const QVariantList &ids) = 0;
    // Puts an entry at index (from 0) of its playlist's order. The playlist's
    // model shows it there at once and goes back to what the catalog holds
    // when the move is refused or fails.
    Q_INVOKABLE virtual CatalogReply *moveVideo(qint64 playlistId, qint64 entryId, int index) = 0;
    Q_INVOKABLE virtual UploadJob *sendVideo(qint64 playlistId, const QString &file) = 0;
    // Sends a failed job's file to its playlist again: a new job, queued
    // behind the others and listed last, takes the failed one's place in
    // uploads(). nullptr (and nothing done) for a job that has not failed.
    Q_INVOKABLE UploadJob *retryUpload(UploadJob *job);
    // Tries again to open a catalog that had a problem.
    Q_INVOKABLE virtual void retry() = 0;
    // Asks again whether a live is on the air; live changes when it knows.
    Q_INVOKABLE virtual void checkLive() { }
    Live live() const { return m_live; }
    QString playlistSearch() const { return m_playlistSearch; }
    void setPlaylistSearch(const QString &words)
    {
        if (words == m_playlistSearch)
            return;
        m_playlistSearch = words;
        emit playlistSearchChanged();
    }

    // The ids of a list QML gave (numbers, or texts of numbers), each once,
    // in their order; false when one is not a positive whole number.
    static bool idsOf(const QVariantList &given, QList<qint64> *ids)
    {
        ids->clear();
        QSet<qint64> seen;
        for (const QVariant &value : given) {
            bool ok = false;
            qint64 id = 0;
            if (value.typeId() == QMetaType::Double) {
                const double number = value.toDouble(&ok);
                id = qint64(number);
                ok = ok && double(id) == number;
            } else {
                id = value.toLongLong(&ok);
            }
            if (!ok || id <= 0)
                return false;
            if (!seen.contains(id)) {
                seen.insert(id);
                ids->append(id);
            }
        }
        return true;
    }

    // A reply refusing a list given for idsOf, naming what the ids were of
    // ("Playlist", "Entry").
    CatalogReply *refusedIds(const QString &what)
    {
        auto *reply = new CatalogReply(this);
        reply->finish(CatalogReply::Refused, what + QStringLiteral(" ids are positive whole numbers."));
        return reply;
    }

    // The local path of a file given as a path or as a file: address.
    static QString localFileOf(const QString &fileOrAddress)
    {
        return fileOrAddress.startsWith(QStringLiteral("file:")) ? QUrl(fileOrAddress).toLocalFile() : fileOrAddress;
    }

signals:
    void problemChanged();
    void liveChanged();
    // Each backend loads playlists() again, narrowed to the new words.
    void playlistSearchChanged();

protected:
    // The new job retryUpload makes for a failed one: by default the file
    // sent again as a new upload.
    virtual UploadJob *sendAgain(UploadJob *failed) { return sendVideo(failed->playlistId(), failed->file()); }

    void setLive(Live live)
    {
        if (live == m_live)
            return;
        m_live = live;
        emit liveChanged();
    }

private:
    Live m_live = NoLives;
    QString m_playlistSearch;
};
