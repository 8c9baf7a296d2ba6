#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <utility>

// A real PeerTube server started for the interop stage (scripts/test), as
// the environment describes it: PEERTUBE_URL, and PEERTUBE_PG_PORT for the
// few things only its database can be made to do. Tests check what the
// server holds through its REST API, signed in with tokens of their own,
// never by the app's word.
class RealPeerTube {
public:
    // The accounts the start script makes.
    static inline const QString adminPassword = QStringLiteral("tour password");
    static inline const QString moderatorPassword = QStringLiteral("moderator password");
    static inline const QString plainUserPassword = QStringLiteral("plain password");

    // Why there is no server to test against; empty when there is one.
    static QString missing();

    QUrl instance() const;

    struct Answer {
        int status = 0; // 0: no answer
        QByteArray body;
        QJsonObject object() const;
        QString describe() const; // for failure messages
    };

    // An access token of user's, from the password grant.
    QString tokenOf(const QString &user, const QString &password);

    Answer get(const QString &path, const QString &token = {});
    Answer send(const QByteArray &verb, const QString &path, const QString &token, const QJsonObject &body = {});
    // A multipart/form-data POST of plain fields.
    Answer postForm(const QString &path, const QString &token, const QList<std::pair<QString, QString>> &fields);
    // Any address on the instance, for the files it serves.
    Answer fetch(const QUrl &url, const QString &token = {});

    // A private playlist of token's owner; its id, or 0.
    qint64 createPlaylist(const QString &token, const QString &title);
    // The ids of the videos in a playlist, in order.
    QList<qint64> videosOf(qint64 playlistId, const QString &token);
    // A playlist and every video in it, gone from the instance.
    void removeWithItsVideos(qint64 playlistId, const QString &token);
    // Removes the admin's playlists whose title starts with prefix, and
    // their videos: what a run cut off before its clean-up left behind.
    void removeLeftovers(const QString &prefix, const QString &token);
    // The bytes of the file the server keeps for a video.
    QByteArray storedFile(qint64 videoId, const QString &token);

    // Runs one SQL statement on the server's database; its output, or a
    // null string when psql failed.
    QString sql(const QString &statement);

private:
    Answer wait(class QNetworkReply *reply);

    QNetworkAccessManager m_network;
    QString m_clientId;
    QString m_clientSecret;
};
