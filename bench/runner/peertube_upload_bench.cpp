#include "peertube_upload_bench.h"

#include "bench_process.h"
#include "bench_runner.h"
#include "catalog_send_bench.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStorageInfo>
#include <QUrlQuery>

namespace {

const QString password = u"correct horse"_qs; // every account's, on the test server

// What the relay holds in each direction: 20 ms of 800 MB/s, more than the
// test server takes on loopback, so the delay is all the link adds.
constexpr qint64 relayHeldBytes = qint64(16) << 20;

} // namespace

PeerTubeUploadBench::PeerTubeUploadBench(Options options) : m_options(std::move(options))
{
    m_environment = BenchProcess::scratchEnvironment(m_options.scratchFolder);
}

PeerTubeUploadBench::~PeerTubeUploadBench()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool PeerTubeUploadBench::startServer()
{
    QProcessEnvironment environment = m_environment;
    environment.insert(u"TLS"_qs, u"0"_qs);
    // Its uploads go to the scratch folder's disk, beside the source.
    environment.insert(u"TMPDIR"_qs, m_options.scratchFolder);
    if (m_options.roundTrip.count() > 0) {
        m_relay = std::make_unique<DelayRelay>(m_options.roundTrip / 2, relayHeldBytes);
        if (!m_relay->port()) {
            qWarning("bench: the delaying relay cannot listen");
            return false;
        }
        // The server answers to the name its clients use: the relay's.
        environment.insert(u"INSTANCE_HOST"_qs, u"localhost:%1"_qs.arg(m_relay->port()));
    }
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(u"node"_qs, {m_options.serverScript});
    if (!m_server.waitForStarted(10000)) {
        qWarning("bench: node cannot be started (scripts/setup installs it)");
        return false;
    }
    const QDeadlineTimer deadline(20000);
    QByteArray line;
    while (!line.startsWith("INSTANCE ") && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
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
    m_instance = QUrl(QString::fromUtf8(line.mid(9)));
    return true;
}

std::optional<QByteArray> PeerTubeUploadBench::curl(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(u"curl"_qs, QStringList {u"-sS"_qs, u"--fail-with-body"_qs} + arguments);
    if (!process.waitForFinished(BenchProcess::timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("bench: curl %s failed: %s %s", qUtf8Printable(arguments.join(u' ')),
                 process.readAllStandardError().constData(), process.readAllStandardOutput().right(500).constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

std::optional<QJsonObject> PeerTubeUploadBench::curlJson(const QStringList &arguments) const
{
    const std::optional<QByteArray> output = curl(arguments);
    if (!output)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*output);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool PeerTubeUploadBench::signIn()
{
    const QString api = m_instance.toString() + u"/api/v1"_qs;
    const auto client = curlJson({api + u"/oauth-clients/local"_qs});
    if (!client)
        return false;
    const auto tokens =
            curlJson({u"--data-urlencode"_qs, u"client_id="_qs + client->value(u"client_id"_qs).toString(),
                      u"--data-urlencode"_qs, u"client_secret="_qs + client->value(u"client_secret"_qs).toString(),
                      u"--data-urlencode"_qs, u"grant_type=password"_qs, u"--data-urlencode"_qs, u"username=admin"_qs,
                      u"--data-urlencode"_qs, u"password="_qs + password, api + u"/users/token"_qs});
    const QString token = tokens ? tokens->value(u"access_token"_qs).toString() : QString();
    // curl reads the header from a file, so the token stays off command
    // lines and out of the log.
    m_headerFile = QDir(m_options.scratchFolder).filePath(u"authorization.header"_qs);
    QFile header(m_headerFile);
    return !token.isEmpty() && header.open(QIODevice::WriteOnly)
            && header.write("Authorization: Bearer " + token.toLatin1() + '\n') > 0;
}

std::optional<qint64> PeerTubeUploadBench::freshPlaylist() const
{
    const QString base = m_instance.toString();
    if (!curl({u"-X"_qs, u"POST"_qs, base + u"/test/reset"_qs}))
        return std::nullopt;
    const QJsonObject seed {{u"playlists"_qs,
                             QJsonArray {QJsonObject {{u"displayName"_qs, u"Bench"_qs},
                                                      {u"updatedAt"_qs, u"2026-01-01T00:00:00Z"_qs}}}}};
    const auto seeded =
            curlJson({u"-H"_qs, u"Content-Type: application/json"_qs, u"--data-binary"_qs,
                      QString::fromUtf8(QJsonDocument(seed).toJson(QJsonDocument::Compact)), base + u"/test/seed"_qs});
    if (!seeded || seeded->value(u"ids"_qs).toArray().isEmpty())
        return std::nullopt;
    return qint64(seeded->value(u"ids"_qs).toArray().first().toDouble());
}

std::optional<double> PeerTubeUploadBench::appOnce(const QString &source, int run, double *cpuMs) const
{
    const std::optional<qint64> playlist = freshPlaylist();
    if (!playlist || !BenchProcess::settle(source, m_environment))
        return std::nullopt;
    const QString appData = QDir(m_options.scratchFolder).filePath(u"app-data-%1"_qs.arg(run));
    const std::optional<double> ms =
            BenchProcess::timed(m_options.sendTool,
                                {u"--instance"_qs, m_instance.toString(), u"--app-data"_qs, appData, u"--playlist"_qs,
                                 QString::number(*playlist), source},
                                m_environment, (password + u'\n').toUtf8(), cpuMs);
    QDir(appData).removeRecursively();
    return ms;
}

std::optional<double> PeerTubeUploadBench::curlOnce(const QString &source, double *cpuMs) const
{
    if (!freshPlaylist())
        return std::nullopt;
    // The session is opened as the app opens it, outside the timing.
    const QString upload = m_instance.toString() + u"/api/v1/videos/upload-resumable"_qs;
    const QString bearer = u"@"_qs + m_headerFile;
    const QJsonObject metadata {{u"name"_qs, u"bench"_qs}, {u"channelId"_qs, 1}, {u"filename"_qs, u"bench.webm"_qs}};
    const std::optional<QByteArray> headers = curl(
            {u"-o"_qs, QProcess::nullDevice(), u"-D"_qs, u"-"_qs, u"-H"_qs, bearer, u"-H"_qs,
             u"Content-Type: application/json"_qs, u"-H"_qs, u"X-Upload-Content-Length: %1"_qs.arg(m_options.sizeBytes),
             u"-H"_qs, u"X-Upload-Content-Type: video/webm"_qs, u"--data-binary"_qs,
             QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)), upload});
    QString uploadId;
    for (const QByteArray &line : headers.value_or(QByteArray()).split('\n')) {
        if (line.toLower().startsWith("location:"))
            uploadId =
                    QUrlQuery(QUrl(QString::fromLatin1(line.mid(9).trimmed())).query()).queryItemValue(u"upload_id"_qs);
    }
    if (uploadId.isEmpty() || !BenchProcess::settle(source, m_environment)) {
        qWarning("bench: the test server opened no upload session");
        return std::nullopt;
    }
    // The file is streamed (-T): --data-binary @file reads it into memory
    // first, which curl refuses from 1 GiB on. No "Expect: 100-continue"
    // round trip: the app sends none either.
    return BenchProcess::timed(
            u"curl"_qs,
            {u"-sS"_qs, u"--fail-with-body"_qs, u"-o"_qs, QProcess::nullDevice(), u"-X"_qs, u"PUT"_qs, u"-T"_qs, source,
             u"-H"_qs, bearer, u"-H"_qs, u"Content-Type: application/octet-stream"_qs, u"-H"_qs,
             u"Content-Range: bytes 0-%1/%2"_qs.arg(m_options.sizeBytes - 1).arg(m_options.sizeBytes), u"-H"_qs,
             u"Expect:"_qs, upload + u"?upload_id="_qs + uploadId},
            m_environment, {}, cpuMs);
}

QList<BenchRow> PeerTubeUploadBench::run()
{
    const QDir scratch(m_options.scratchFolder);
    // The source and the server's copy, with room to spare.
    if (QStorageInfo(scratch.path()).bytesAvailable() < 2 * m_options.sizeBytes + (qint64(256) << 20)) {
        qWarning("bench: %s has too little free space for two copies of %lld MiB", qUtf8Printable(scratch.path()),
                 m_options.sizeBytes >> 20);
        return {};
    }
    const QString source = scratch.filePath(u"upload.webm"_qs);
    if (!CatalogSendBench::writePaddedVideo(m_options.clip, source, m_options.sizeBytes)) {
        qWarning("bench: cannot write %s", qUtf8Printable(source));
        return {};
    }
    QList<PairedRun> runs;
    QList<PairedRun> cpuRuns;
    bool failed = !startServer() || !signIn();
    for (int i = 0; i < m_options.runs && !failed; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        double curlCpuMs = 0;
        double appCpuMs = 0;
        const std::optional<double> curlMs = curlOnce(source, &curlCpuMs);
        const std::optional<double> appMs = curlMs ? appOnce(source, i, &appCpuMs) : std::nullopt;
        failed = !curlMs || !appMs;
        if (!failed) {
            runs.append({*appMs, *curlMs});
            cpuRuns.append({appCpuMs, curlCpuMs});
        }
    }
    QFile::remove(source);
    QFile::remove(m_headerFile);
    curl({u"-X"_qs, u"POST"_qs, m_instance.toString() + u"/test/reset"_qs});
    if (failed)
        return {};
    const QString measure =
            u"send a %1 MiB video to the PeerTube test server, app / curl PUT"_qs.arg(m_options.sizeBytes >> 20);
    // The processor time is the same work as on loopback: only the wall
    // time tells what the round trips cost.
    if (m_options.roundTrip.count() > 0)
        return {BenchRows::pairedRatio(u"%1 ms round trip (HTTP)"_qs.arg(m_options.roundTrip.count()), measure, u"s"_qs,
                                       runs, 1.10, 1000)};
    const QString cpuMeasure =
            u"processor time sending a %1 MiB video, app / curl PUT"_qs.arg(m_options.sizeBytes >> 20);
    return {BenchRows::pairedRatio(u"loopback (HTTP)"_qs, measure, u"s"_qs, runs, 1.15, 1000),
            BenchRows::pairedRatio(u"loopback (HTTP)"_qs, cpuMeasure, u"s"_qs, cpuRuns, 1.25, 1000)};
}
