/*
 * Turns the bodies and upload headers a PeerTube instance answers with into list pages, accounts,
 * model rows, ids, offsets and readable reasons. The functions keep no state between calls, so
 * they can be called in any order. JSON bodies are parsed by one helper that gives an empty object
 * for a bad one, and each reader then falls back to its own empty result: nullopt, 0, an empty
 * string or, for a reason, the bare HTTP status. Rows are positional lists, so their order is a
 * contract: the element row overwrites places of the video row, and the title reader picks one
 * from the playlist row.
 */
#include "platform/peertube/peertube_catalog_answers.h"

#include <cmath>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// A body that fails to parse and one whose top level is an array both give an empty object, so
// callers check for the fields they need rather than for a parse error.
QJsonObject objectOf(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// A missing or malformed date gives an invalid QDateTime, not the current time.
QDateTime dateOf(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// A JSON number as a whole number; 0 for one no qint64 holds (converting
// those is undefined behaviour).
qint64 wholeNumberOf(double value)
{
    constexpr double limit = 9.2e18; // just under 2^63
    return std::isfinite(value) && std::abs(value) < limit ? qint64(value) : 0;
}

// Ids are numbers; a value that is not one reads as 0, which no row has.
qint64 idOf(const QJsonValue &value)
{
    return value.isDouble() ? wholeNumberOf(value.toDouble()) : 0;
}

// A relative address is resolved against the instance; one that does not end up as http or https,
// such as a data: address, gives an empty string. With an empty instance a relative address has no
// scheme and is dropped too.
QString absoluteOn(const QUrl &instance, const QString &address)
{
    // Resolving an empty address would give the instance's own address, which would then pass for
    // a picture.
    if (address.isEmpty())
        return {};
    const QUrl url(address);
    if (!url.isValid())
        return {};
    const QUrl resolved = instance.resolved(url);
    const QString scheme = resolved.scheme();
    // A web address with no host ("https:?//…") leads nowhere.
    const bool onTheWeb = (scheme == u"https" || scheme == u"http") && !resolved.host().isEmpty();
    return onTheWeb ? resolved.toString() : QString();
}

} // namespace

std::optional<PeerTubeListPage> readListPage(const QByteArray &body)
{
    const QJsonObject document = objectOf(body);
    const QJsonValue total = document.value(u"total");
    const QJsonValue data = document.value(u"data");
    // Without both fields the answer is no list at all, which nullopt keeps apart from a list that
    // is merely empty.
    if (!total.isDouble() || !data.isArray())
        return std::nullopt;
    PeerTubeListPage page;
    page.total = std::max<qint64>(0, wholeNumberOf(total.toDouble()));
    for (const QJsonValue &item : data.toArray()) {
        // Items that are not objects are skipped, so a page can hold fewer items than the instance
        // sent.
        if (item.isObject())
            page.items.append(item.toObject());
    }
    return page;
}

std::optional<PeerTubeAccount> readAccount(const QByteArray &body)
{
    const QJsonObject document = objectOf(body);
    PeerTubeAccount account;
    account.name = document.value(u"account").toObject().value(u"name").toString();
    if (account.name.isEmpty())
        account.name = document.value(u"username").toString();
    if (account.name.isEmpty())
        return std::nullopt;
    for (const QJsonValue &channel : document.value(u"videoChannels").toArray()) {
        const QJsonObject object = channel.toObject();
        const qint64 id = idOf(object.value(u"id"));
        // An account without a usable channel is still returned, with an empty channel list.
        if (id > 0)
            account.channels.append({id, object.value(u"name").toString()});
    }
    return account;
}

QString thumbnailAddressOf(const QJsonObject &item, const QUrl &instance)
{
    QString widest;
    // Starting below zero lets a thumbnail without a width, read as 0, still be chosen. Of equal
    // widths the first stays: 280, 850, 850 picks the second entry.
    double widestWidth = -1;
    for (const QJsonValue &thumbnail : item.value(u"thumbnails").toArray()) {
        const QJsonObject object = thumbnail.toObject();
        const QString address = absoluteOn(instance, object.value(u"fileUrl").toString());
        const double width = object.value(u"width").toDouble(0);
        if (!address.isEmpty() && width > widestWidth) {
            widest = address;
            widestWidth = width;
        }
    }
    return widest.isEmpty() ? absoluteOn(instance, item.value(u"thumbnailPath").toString()) : widest;
}

QVariantList playlistRowOf(const QJsonObject &playlist, const QUrl &instance)
{
    // Some versions of the API documentation spell the count videoLength.
    const QJsonValue count =
            playlist.contains(u"videosLength") ? playlist.value(u"videosLength") : playlist.value(u"videoLength");
    const qint64 videoCount = std::max<qint64>(0, wholeNumberOf(count.toDouble(0)));
    // The videos' titles would cost a request per playlist: the subtitle
    // counts them instead, and stays empty for a playlist without any.
    const QString subtitle = videoCount == 0 ? QString()
            : videoCount == 1                ? QStringLiteral("1 video")
                                             : QStringLiteral("%1 videos").arg(videoCount);
    return {idOf(playlist.value(u"id")),
            playlist.value(u"displayName").toString(),
            thumbnailAddressOf(playlist, instance),
            videoCount,
            dateOf(playlist.value(u"updatedAt")),
            subtitle};
}

// Places 1, 5 and 7 hold neutral values here; elementRowOf fills 1 and 7. The duration comes in
// seconds and is multiplied before the fraction is cut, so 12.5 becomes 12500 ms.
QVariantList videoRowOf(const QJsonObject &video, const QUrl &instance)
{
    return {idOf(video.value(u"id")),
            qint64(0),
            video.value(u"name").toString(),
            thumbnailAddressOf(video, instance),
            wholeNumberOf(video.value(u"duration").toDouble(0) * 1000),
            QString(),
            dateOf(video.value(u"createdAt")),
            false};
}

QVariantList elementRowOf(const QJsonObject &element, qint64 playlistId, const QUrl &instance)
{
    // A missing type reads as -1 and so counts as unavailable, not as 0, the type of a playable
    // element.
    const int type = element.value(u"type").toInt(-1);
    const QJsonValue video = element.value(u"video");
    const bool unavailable = type != 0 || !video.isObject();
    // An empty object still yields a row of full length, so the assignments below have places to
    // write to.
    QVariantList row = videoRowOf(unavailable ? QJsonObject() : video.toObject(), instance);
    // The row carries the element's id in place of the video's, which is not kept anywhere in it.
    row[0] = idOf(element.value(u"id"));
    row[1] = playlistId;
    if (unavailable) {
        row[2] = type == 1  ? QStringLiteral("Deleted video")
                : type == 2 ? QStringLiteral("Private video")
                            : QStringLiteral("Unavailable video");
    }
    row[7] = unavailable;
    return row;
}

// Takes the first non-empty of detail, title and error, where error may be a string or an object
// with a message. A 404 with the detail "Video not found" reads "Video not found (HTTP status
// 404)".
QString problemOf(int httpStatus, const QByteArray &body)
{
    const QJsonObject document = objectOf(body);
    QString reason = document.value(u"detail").toString();
    if (reason.isEmpty())
        reason = document.value(u"title").toString();
    if (reason.isEmpty()) {
        const QJsonValue error = document.value(u"error");
        reason = error.isObject() ? error.toObject().value(u"message").toString() : error.toString();
    }
    // Plain text from a proxy or a rate limiter, when it is short and not a page.
    if (reason.isEmpty() && document.isEmpty() && body.size() <= 200 && !body.contains('<'))
        reason = QString::fromUtf8(body).simplified();
    // The cut comes before the status is appended, so a long reason cannot push the status out.
    reason = reason.simplified().left(300);
    const QString status = QStringLiteral("HTTP status %1").arg(httpStatus);
    // Both arguments go in with one call, so a "%2" inside the instance's text is not taken for a
    // placeholder.
    return reason.isEmpty() ? status : QStringLiteral("%1 (%2)").arg(reason, status);
}

// No instance is needed, since only the title is taken from the row; an unreadable body gives an
// empty title.
QString readPlaylistTitle(const QByteArray &body)
{
    return playlistRowOf(objectOf(body), {}).at(1).toString();
}

// With the key "video", a body of {"video": {"id": 7}} gives 7; 0 means no id could be read.
qint64 readCreatedId(const QByteArray &body, const QString &key)
{
    return idOf(objectOf(body).value(key).toObject().value(u"id"));
}

// Only the query of the header's address is read, so a relative address works as well. The pattern
// is matched after decoding: an id holding "%2F" becomes one with a slash and is refused as empty.
QString readUploadId(const QByteArray &location)
{
    const QUrl url(QString::fromUtf8(location.trimmed()));
    const QString id = QUrlQuery(url).queryItemValue(u"upload_id"_qs, QUrl::FullyDecoded);
    static const QRegularExpression plain(u"^[A-Za-z0-9_.-]{1,200}$"_qs);
    return plain.match(id).hasMatch() ? id : QString();
}

// Gives the offset of the next byte to send: "bytes=0-1023" means 1024 bytes are held, so 1024. An
// empty range, or one ending at -1, means none are held and gives 0, while nullopt means the
// header could not be understood.
std::optional<qint64> readUploadOffset(const QByteArray &range)
{
    const QByteArray value = range.trimmed();
    if (value.isEmpty() || value == "bytes=0--1")
        return 0;
    // Eighteen digits at most keep the number, and the one added to it, within a qint64.
    static const QRegularExpression form(u"^bytes=0-(\\d{1,18})$"_qs);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() + 1;
}

// 0 stands for no limit, and is also the result when any level of the path is missing or the value
// is not a positive number.
qint64 readMaxChunkSize(const QByteArray &body)
{
    const QJsonValue size = objectOf(body)
                                    .value(u"client")
                                    .toObject()
                                    .value(u"videos")
                                    .toObject()
                                    .value(u"resumableUpload")
                                    .toObject()
                                    .value(u"maxChunkSize");
    return size.isDouble() && size.toDouble() > 0 ? wholeNumberOf(size.toDouble()) : 0;
}

// Being marked live is not enough: a live video in another state, or with no state given, is not
// on air.
bool isLiveOnAir(const QJsonObject &video)
{
    constexpr int published = 1;
    return video.value(u"isLive"_qs).toBool()
            && video.value(u"state"_qs).toObject().value(u"id"_qs).toInt() == published;
}
