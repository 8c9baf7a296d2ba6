/*
 * Runs the PeerTube test server as a child node process and talks to it through short-lived curl
 * processes. start() comes first: it sets up the relay if the link needs one, launches node, reads
 * the instance's URL from its output and signs in. The other requests build on m_instance and, for
 * upload sessions and PUTs, on the header file that signing in leaves in the scratch folder.
 * Failures come back as false, none or an empty string, so a benchmark can drop its run.
 */
#include "peertube_bench_server.h"

#include "bench_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// What the relay holds in each direction without a rate: 20 ms of 800 MB/s,
// more than the test server takes on loopback, so the delay is all the
// link adds. Under a rate, a tenth of a second of it, as a link's queue.
constexpr qint64 relayHeldBytes = qint64(16) << 20;
// A link of 12,500,000 bytes per second holds 1,250,000. Below 2,621,440 bytes per second a tenth
// of a second would be less than 256 KiB, so that floor applies; a rate of 0 means unlimited and
// gives 16 MiB.
qint64 heldBytesAt(qint64 bytesPerSecond)
{
    return bytesPerSecond > 0 ? std::max<qint64>(256 << 10, bytesPerSecond / 10) : relayHeldBytes;
}

} // namespace

// m_environment is built from the member, as the parameter has been moved from by then. This
// relies on m_scratchFolder being declared before m_environment in the class.
PeerTubeBenchServer::PeerTubeBenchServer(QString serverScript, QString scratchFolder)
    : m_serverScript(std::move(serverScript)), m_scratchFolder(std::move(scratchFolder)),
      m_environment(BenchProcess::scratchEnvironment(m_scratchFolder))
{
}

PeerTubeBenchServer::~PeerTubeBenchServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        // Must come before terminate(), as the server itself is asked to drop the uploads. It then
        // gets ten seconds to end before it is killed.
        forgetUploads();
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    // Empty unless signIn() got as far as naming the file, which holds the access token.
    if (!m_headerFile.isEmpty())
        QFile::remove(m_headerFile);
}

bool PeerTubeBenchServer::start(Link link)
{
    // A copy, so that the settings below reach the server alone and not curl or the programs
    // timed, which get m_environment.
    QProcessEnvironment environment = m_environment;
    environment.insert(u"TLS"_qs, u"0"_qs);
    // Its uploads go to the scratch folder's disk, beside the source.
    environment.insert(u"TMPDIR"_qs, m_scratchFolder);
    // The relay has to listen before node starts, because its port goes into the server's
    // environment. Each direction gets half the round trip: 50 ms becomes 25 ms each way.
    if (link.roundTrip.count() > 0 || link.bytesPerSecond > 0) {
        m_relay =
                std::make_unique<DelayRelay>(link.roundTrip / 2, heldBytesAt(link.bytesPerSecond), link.bytesPerSecond);
        if (!m_relay->port()) {
            qWarning("bench: the delaying relay cannot listen");
            return false;
        }
        // The server answers to the name its clients use: the relay's.
        environment.insert(u"INSTANCE_HOST"_qs, u"localhost:%1"_qs.arg(m_relay->port()));
    }
    m_server.setProcessEnvironment(environment);
    // Standard output stays readable here for the lines awaited below, while errors go straight to
    // the bench's own.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(u"node"_qs, {m_serverScript});
    if (!m_server.waitForStarted(10000)) {
        qWarning("bench: node cannot be started (scripts/setup installs it)");
        return false;
    }
    const QDeadlineTimer deadline(20000);
    QByteArray line;
    // The server reports itself in lines: "LISTENING 9000" would point the relay at port 9000, and
    // "INSTANCE " followed by the URL ends the wait. The loop also ends when node exits or 20
    // seconds pass, which the check after it tells apart by the last line read.
    while (!line.startsWith("INSTANCE ") && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        // Reading only whole lines keeps a port or URL from being cut short; the brief wait lets
        // the deadline and the process state be looked at again.
        if (!m_server.canReadLine()) {
            m_server.waitForReadyRead(100);
            continue;
        }
        line = m_server.readLine().trimmed();
        if (m_relay && line.startsWith("LISTENING "))
            m_relay->setTarget(line.mid(10).toUShort());
    }
    if (!line.startsWith("INSTANCE ")) {
        qWarning("bench: the PeerTube test server did not start");
        return false;
    }
    // Set before signing in, which builds its URLs from it.
    m_instance = QUrl(QString::fromUtf8(line.mid(9)));
    return signIn();
}

std::optional<QByteArray> PeerTubeBenchServer::curl(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    // With --fail-with-body an HTTP error makes curl exit with a failure yet still print the
    // answer, whose last 500 bytes go into the log.
    process.start(u"curl"_qs, QStringList {u"-sS"_qs, u"--fail-with-body"_qs} + arguments);
    if (!process.waitForFinished(BenchProcess::timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("bench: curl %s failed: %s %s", qUtf8Printable(arguments.join(u' ')),
                 process.readAllStandardError().constData(), process.readAllStandardOutput().right(500).constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

std::optional<QJsonObject> PeerTubeBenchServer::curlJson(const QStringList &arguments) const
{
    const std::optional<QByteArray> output = curl(arguments);
    if (!output)
        return std::nullopt;
    // Output that is not a JSON object, an array included, counts as a failure just as a failed
    // request does.
    const QJsonDocument document = QJsonDocument::fromJson(*output);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool PeerTubeBenchServer::signIn()
{
    const QString api = m_instance.toString() + u"/api/v1"_qs;
    const auto client = curlJson({api + u"/oauth-clients/local"_qs});
    if (!client)
        return false;
    // The token request needs the client's id and secret fetched above. curl encodes what follows
    // each "=", so the space in the password arrives intact.
    const auto tokens =
            curlJson({u"--data-urlencode"_qs, u"client_id="_qs + client->value(u"client_id"_qs).toString(),
                      u"--data-urlencode"_qs, u"client_secret="_qs + client->value(u"client_secret"_qs).toString(),
                      u"--data-urlencode"_qs, u"grant_type=password"_qs, u"--data-urlencode"_qs, u"username=admin"_qs,
                      u"--data-urlencode"_qs, u"password="_qs + password(), api + u"/users/token"_qs});
    const QString token = tokens ? tokens->value(u"access_token"_qs).toString() : QString();
    // curl reads the header from a file, so the token stays off command
    // lines and out of the log.
    m_headerFile = QDir(m_scratchFolder).filePath(u"authorization.header"_qs);
    // The file is closed, and so flushed, when this local goes out of scope, before a later curl
    // reads it.
    QFile header(m_headerFile);
    return !token.isEmpty() && header.open(QIODevice::WriteOnly)
            && header.write("Authorization: Bearer " + token.toLatin1() + '\n') > 0;
}

bool PeerTubeBenchServer::forgetUploads() const
{
    return curl({u"-X"_qs, u"POST"_qs, m_instance.toString() + u"/test/reset"_qs}).has_value();
}

std::optional<qint64> PeerTubeBenchServer::freshPlaylist() const
{
    if (!forgetUploads())
        return std::nullopt;
    const QJsonObject seed {{u"playlists"_qs,
                             QJsonArray {QJsonObject {{u"displayName"_qs, u"Bench"_qs},
                                                      {u"updatedAt"_qs, u"2026-01-01T00:00:00Z"_qs}}}}};
    const auto seeded = curlJson({u"-H"_qs, u"Content-Type: application/json"_qs, u"--data-binary"_qs,
                                  QString::fromUtf8(QJsonDocument(seed).toJson(QJsonDocument::Compact)),
                                  m_instance.toString() + u"/test/seed"_qs});
    if (!seeded || seeded->value(u"ids"_qs).toArray().isEmpty())
        return std::nullopt;
    // QJsonValue gives the number as a double, which is exact for ids up to 2^53.
    return qint64(seeded->value(u"ids"_qs).toArray().first().toDouble());
}

QString PeerTubeBenchServer::openSession(qint64 size, const QString &name) const
{
    const QString upload = m_instance.toString() + u"/api/v1/videos/upload-resumable"_qs;
    const QJsonObject metadata {{u"name"_qs, name}, {u"channelId"_qs, 1}, {u"filename"_qs, name + u".webm"_qs}};
    // The answer's body is thrown away and its headers are written to standard output, so what
    // curl() returns here is the headers alone.
    const std::optional<QByteArray> headers =
            curl({u"-o"_qs, QProcess::nullDevice(), u"-D"_qs, u"-"_qs, u"-H"_qs, u"@"_qs + m_headerFile, u"-H"_qs,
                  u"Content-Type: application/json"_qs, u"-H"_qs, u"X-Upload-Content-Length: %1"_qs.arg(size), u"-H"_qs,
                  u"X-Upload-Content-Type: video/webm"_qs, u"--data-binary"_qs,
                  QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)), upload});
    // After a failed request this splits an empty array, finds no header and falls through to the
    // warning.
    for (const QByteArray &line : headers.value_or(QByteArray()).split('\n')) {
        // Header names may come in any case, so the comparison is on a lowered copy; the value is
        // cut from the line as received, which keeps the id's case.
        if (!line.toLower().startsWith("location:"))
            continue;
        const QString id =
                QUrlQuery(QUrl(QString::fromLatin1(line.mid(9).trimmed())).query()).queryItemValue(u"upload_id"_qs);
        // Just the id is taken from the Location; the URL is rebuilt on the instance's address, so
        // the PUT takes the same way to the server, relay included.
        if (!id.isEmpty())
            return upload + u"?upload_id="_qs + id;
    }
    qWarning("bench: the test server opened no upload session");
    return {};
}

// The range names its last byte, not its length: a size of 1000 gives "bytes 0-999/1000". The size
// must be above 0 and match the file sent.
QStringList PeerTubeBenchServer::putArguments(qint64 size) const
{
    // The file is streamed (-T): --data-binary @file reads it into memory
    // first, which curl refuses from 1 GiB on. No "Expect: 100-continue"
    // round trip: the app sends none either.
    return {u"-sS"_qs, u"--fail-with-body"_qs,
            u"-o"_qs,  QProcess::nullDevice(),
            u"-X"_qs,  u"PUT"_qs,
            u"-H"_qs,  u"@"_qs + m_headerFile,
            u"-H"_qs,  u"Content-Type: application/octet-stream"_qs,
            u"-H"_qs,  u"Content-Range: bytes 0-%1/%2"_qs.arg(size - 1).arg(size),
            u"-H"_qs,  u"Expect:"_qs};
}
