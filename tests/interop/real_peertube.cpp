/*
 * Talks to the server in blocking steps, so that a test reads from top to bottom. Requests are
 * built against the instance's address and end in wait, which turns the reply into a status and a
 * body. The playlist and video helpers are built from those requests and read ids out of the JSON.
 * Failures come back as values (status 0, id 0, an empty text or list), some with a warning, and
 * it is for the caller to check them. The database is reached separately, by running psql.
 */
#include "real_peertube.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

namespace {

constexpr int answerWaitMs = 60'000;

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QString RealPeerTube::missing()
{
    if (environment("PEERTUBE_URL").isEmpty())
        return QStringLiteral("PEERTUBE_URL is not set: no real PeerTube server was started for this run.");
    return {};
}

QUrl RealPeerTube::instance() const
{
    return QUrl(environment("PEERTUBE_URL"));
}

// A body that is not a JSON object gives an empty one, so callers that look up a field in an error
// page get an empty text or 0.
QJsonObject RealPeerTube::Answer::object() const
{
    return QJsonDocument::fromJson(body).object();
}

QString RealPeerTube::Answer::describe() const
{
    // The body goes in last: a "%1" or "%2" in it is then never filled in by a later arg.
    return QStringLiteral("HTTP %1: %2").arg(status).arg(QString::fromUtf8(body.left(400)));
}

RealPeerTube::Answer RealPeerTube::wait(QNetworkReply *reply)
{
    // A reply that has already finished emits no second signal, and the spy would sit out the
    // whole minute. While it waits the event loop runs, so a LoopbackRelay in the same thread can
    // pass the bytes on.
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(answerWaitMs);
    Answer answer;
    // Without a response, or after the time limit, the attribute is not set and toInt makes it 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    reply->deleteLater();
    return answer;
}

QString RealPeerTube::tokenOf(const QString &user, const QString &password)
{
    // The client's id and secret are fetched once and kept. After a failed fetch the id is still
    // empty, so the next call tries again.
    if (m_clientId.isEmpty()) {
        const QJsonObject client = get(QStringLiteral("/api/v1/oauth-clients/local")).object();
        m_clientId = client.value(u"client_id").toString();
        m_clientSecret = client.value(u"client_secret").toString();
    }
    QByteArray form;
    // Values are percent-encoded because a space, "&" or "=" in a password would break the form:
    // "tour password" is sent as "tour%20password".
    for (const auto &[name, value] :
         {std::pair {"client_id", m_clientId}, std::pair {"client_secret", m_clientSecret},
          std::pair {"grant_type", u"password"_qs}, std::pair {"username", user}, std::pair {"password", password}})
        form += (form.isEmpty() ? "" : "&") + QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    QNetworkRequest request(instance().resolved(QUrl(QStringLiteral("/api/v1/users/token"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const Answer answer = wait(m_network.post(request, form));
    return answer.object().value(u"access_token").toString();
}

RealPeerTube::Answer RealPeerTube::get(const QString &path, const QString &token)
{
    return send("GET", path, token);
}

RealPeerTube::Answer RealPeerTube::send(const QByteArray &verb, const QString &path, const QString &token,
                                        const QJsonObject &body)
{
    QNetworkRequest request(instance().resolved(QUrl(path)));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // These two verbs go out without a body, and one passed in is dropped. Other verbs always
    // carry JSON, "{}" when no body is given.
    if (verb == "GET" || verb == "DELETE")
        return wait(m_network.sendCustomRequest(request, verb));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return wait(m_network.sendCustomRequest(request, verb, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

RealPeerTube::Answer RealPeerTube::postForm(const QString &path, const QString &token,
                                            const QList<std::pair<QString, QString>> &fields)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, u"form-data; name=\"%1\""_qs.arg(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    QNetworkRequest request(instance().resolved(QUrl(path)));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = m_network.post(request, multipart);
    // The upload reads from the multipart after post has returned, so it has to live as long as
    // the reply; as its child it is deleted along with it.
    multipart->setParent(reply);
    return wait(reply);
}

RealPeerTube::Answer RealPeerTube::fetch(const QUrl &url, const QString &token)
{
    // A relative url is completed from the instance, a full one is used as it is, which lets a
    // test go through a relay's port.
    QNetworkRequest request(instance().resolved(url));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return wait(m_network.get(request));
}

qint64 RealPeerTube::createPlaylist(const QString &token, const QString &title)
{
    const Answer answer = postForm(QStringLiteral("/api/v1/video-playlists"), token,
                                   {{u"displayName"_qs, title}, {u"privacy"_qs, u"3"_qs}});
    // The status is not looked at: an error answer lacks these fields, and a missing id reads as
    // 0.
    const qint64 id = answer.object().value(u"videoPlaylist").toObject().value(u"id").toInteger();
    if (id == 0)
        qWarning("Cannot create a playlist: %s", qPrintable(answer.describe()));
    return id;
}

QList<qint64> RealPeerTube::videosOf(qint64 playlistId, const QString &token)
{
    QList<qint64> ids;
    // One page of at most 100 entries is asked for, and no further page is read.
    const QJsonArray elements = get(u"/api/v1/video-playlists/%1/videos?count=100"_qs.arg(playlistId), token)
                                        .object()
                                        .value(u"data")
                                        .toArray();
    for (const QJsonValue &element : elements)
        ids.append(element[u"video"_qs][u"id"_qs].toInteger());
    return ids;
}

void RealPeerTube::removeWithItsVideos(qint64 playlistId, const QString &token)
{
    // The videos go first, since the playlist is what lists them. Answers are not checked, so one
    // failed removal does not stop the others.
    for (const qint64 video : videosOf(playlistId, token))
        send("DELETE", u"/api/v1/videos/%1"_qs.arg(video), token);
    send("DELETE", u"/api/v1/video-playlists/%1"_qs.arg(playlistId), token);
}

void RealPeerTube::removeLeftovers(const QString &prefix, const QString &token)
{
    const QJsonArray playlists =
            get(u"/api/v1/accounts/admin/video-playlists?count=100"_qs, token).object().value(u"data").toArray();
    for (const QJsonValue &playlist : playlists) {
        // An empty prefix matches every title and would remove all the playlists listed, with
        // their videos.
        if (playlist[u"displayName"_qs].toString().startsWith(prefix))
            removeWithItsVideos(playlist[u"id"_qs].toInteger(), token);
    }
}

QByteArray RealPeerTube::storedFile(qint64 videoId, const QString &token)
{
    const QJsonObject video = get(u"/api/v1/videos/%1"_qs.arg(videoId), token).object();
    QJsonArray files = video.value(u"files").toArray();
    // A video's file is listed either directly or under its first streaming playlist; the second
    // place is used only when the first is empty.
    if (files.isEmpty()) {
        const QJsonArray streaming = video.value(u"streamingPlaylists").toArray();
        if (!streaming.isEmpty())
            files = streaming.first()[u"files"_qs].toArray();
    }
    // With several files it would be unclear which one to compare, so anything but exactly one
    // counts as a failure.
    if (files.size() != 1) {
        qWarning("Video %lld has %lld files", videoId, qint64(files.size()));
        return {};
    }
    const Answer file = fetch(QUrl(files.first()[u"fileUrl"_qs].toString()), token);
    if (file.status != 200)
        qWarning("Cannot fetch the file of video %lld: HTTP %d", videoId, file.status);
    return file.status == 200 ? file.body : QByteArray();
}

QString RealPeerTube::sql(const QString &statement)
{
    QProcess psql;
    psql.setProcessChannelMode(QProcess::SeparateChannels);
    // The statement is an argument of its own with no shell between, so its quotes need no
    // escaping. The -qtAX flags leave bare values: a count prints just "0", without header or row
    // count.
    psql.start(QStringLiteral("psql"),
               {u"-h"_qs, u"127.0.0.1"_qs, u"-p"_qs, environment("PEERTUBE_PG_PORT"), u"-U"_qs, u"postgres"_qs,
                u"-d"_qs, u"peertube_prod"_qs, u"-v"_qs, u"ON_ERROR_STOP=1"_qs, u"-qtAX"_qs, u"-c"_qs, statement});
    // Also true when psql cannot be started or runs past 30 seconds.
    if (!psql.waitForFinished(30'000) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        qWarning("psql failed: %s", psql.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}
