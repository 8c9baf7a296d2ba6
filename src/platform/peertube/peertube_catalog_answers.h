#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <optional>

// Readers of the catalog's answers from a PeerTube instance: lists of
// playlists, playlist elements and videos, the signed-in account, upload
// sessions. Like peertube_answers.h they see only bytes, never the
// connection.

// One page of a list answer ({total, data: [...]}).
struct PeerTubeListPage {
    QList<QJsonObject> items;
    qint64 total = 0;
};
std::optional<PeerTubeListPage> readListPage(const QByteArray &body);

struct PeerTubeChannel {
    qint64 id = 0;
    QString name;
};

// The parts of GET /api/v1/users/me the catalog needs.
struct PeerTubeAccount {
    QString name; // the account's name, which its playlists are listed under
    QList<PeerTubeChannel> channels;
};
std::optional<PeerTubeAccount> readAccount(const QByteArray &body);

// The address an Image shows for an item's thumbnail: the widest of its
// thumbnails[], else its thumbnailPath on the instance, else empty.
QString thumbnailAddressOf(const QJsonObject &item, const QUrl &instance);

// Rows in the roles of CatalogService: a playlist; an element of playlist
// playlistId (with the extra role "unavailable"); a video of the account.
QVariantList playlistRowOf(const QJsonObject &playlist, const QUrl &instance);
QVariantList elementRowOf(const QJsonObject &element, qint64 playlistId, const QUrl &instance);
QVariantList videoRowOf(const QJsonObject &video, const QUrl &instance);

// Whether a video of the user's is a live on the air now (published, not
// waiting for its stream or ended).
bool isLiveOnAir(const QJsonObject &video);

// Why the instance refused or failed a request, for people: the
// problem's detail (or title, or a bare {"error"}), a short plain-text
// body, or else the status alone.
QString problemOf(int httpStatus, const QByteArray &body);

// The title of a playlist, from GET /api/v1/video-playlists/:id; empty
// when the answer has none.
QString readPlaylistTitle(const QByteArray &body);

// The id under key in an answer such as {"videoPlaylist": {"id": 7}}, or 0.
qint64 readCreatedId(const QByteArray &body, const QString &key);

// The upload session's id in a Location header (absolute, relative or
// protocol-relative), or empty.
QString readUploadId(const QByteArray &location);

// The offset an upload goes on from, after a Range header "bytes=0-N"
// (N + 1). No header, or "bytes=0--1", means nothing is stored yet; a header
// that is not of that form gives nothing.
std::optional<qint64> readUploadOffset(const QByteArray &range);

// The largest chunk an instance accepts, from GET /api/v1/config, or 0 when
// it sets none.
qint64 readMaxChunkSize(const QByteArray &body);
