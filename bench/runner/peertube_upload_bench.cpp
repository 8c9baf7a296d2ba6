#include "peertube_upload_bench.h"

#include "bench_process.h"
#include "bench_runner.h"
#include "catalog_send_bench.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

PeerTubeUploadBench::PeerTubeUploadBench(Options options)
    : m_options(std::move(options)), m_server(m_options.serverScript, m_options.scratchFolder)
{
}

std::optional<double> PeerTubeUploadBench::appOnce(const QString &source, int run, double *cpuMs,
                                                   double *sendingMs) const
{
    const std::optional<qint64> playlist = m_server.freshPlaylist();
    if (!playlist || !BenchProcess::settle(source, m_server.environment()))
        return std::nullopt;
    const QString appData = QDir(m_options.scratchFolder).filePath(u"app-data-%1"_qs.arg(run));
    double signedInMs = 0;
    const std::optional<double> ms =
            BenchProcess::timed(m_options.sendTool,
                                {u"--instance"_qs, m_server.instance().toString(), u"--app-data"_qs, appData,
                                 u"--playlist"_qs, QString::number(*playlist), source},
                                m_server.environment(), (PeerTubeBenchServer::password() + u'\n').toUtf8(), cpuMs,
                                QByteArrayLiteral("SIGNED IN"), &signedInMs);
    QDir(appData).removeRecursively();
    if (ms)
        *sendingMs = *ms - signedInMs;
    return ms;
}

std::optional<double> PeerTubeUploadBench::curlOnce(const QString &source, double *cpuMs) const
{
    if (!m_server.freshPlaylist())
        return std::nullopt;
    // The session is opened as the app opens it, outside the timing.
    const QString session = m_server.openSession(m_options.sizeBytes, u"bench"_qs);
    if (session.isEmpty() || !BenchProcess::settle(source, m_server.environment()))
        return std::nullopt;
    return BenchProcess::timed(u"curl"_qs,
                               m_server.putArguments(m_options.sizeBytes) + QStringList {u"-T"_qs, source, session},
                               m_server.environment(), {}, cpuMs);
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
    QList<PairedRun> sendingRuns;
    QList<PairedRun> cpuRuns;
    bool failed = !m_server.start({m_options.roundTrip, 0});
    for (int i = 0; i < m_options.runs && !failed; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        double curlCpuMs = 0;
        double appCpuMs = 0;
        double sendingMs = 0;
        const std::optional<double> curlMs = curlOnce(source, &curlCpuMs);
        const std::optional<double> appMs = curlMs ? appOnce(source, i, &appCpuMs, &sendingMs) : std::nullopt;
        failed = !curlMs || !appMs;
        if (!failed) {
            runs.append({*appMs, *curlMs});
            sendingRuns.append({sendingMs, *curlMs});
            cpuRuns.append({appCpuMs, curlCpuMs});
        }
    }
    QFile::remove(source);
    m_server.forgetUploads();
    if (failed)
        return {};
    const QString measure =
            u"send a %1 MiB video to the PeerTube test server, app / curl PUT"_qs.arg(m_options.sizeBytes >> 20);
    // The processor time is the same work as on loopback: only the wall
    // time tells what the round trips cost.
    // Through a slow link the sign-in's own round trips weigh: curl's PUT
    // has its session opened for it and signs in to nothing, so the goal
    // holds the sending (the upload's session, its chunks and the
    // playlist's request) against it, and the whole run is shown beside.
    if (m_options.roundTrip.count() > 0) {
        const QString link = u"%1 ms round trip (HTTP)"_qs.arg(m_options.roundTrip.count());
        BenchRow whole =
                BenchRows::pairedRatio(link, measure + u", the process from its start"_qs, u"s"_qs, runs, 0, 1000);
        whole.goalKind = BenchRow::Goal::None;
        return {BenchRows::pairedRatio(link, measure + u", once signed in"_qs, u"s"_qs, sendingRuns, 1.10, 1000),
                whole};
    }
    const QString cpuMeasure =
            u"processor time sending a %1 MiB video, app / curl PUT"_qs.arg(m_options.sizeBytes >> 20);
    return {BenchRows::pairedRatio(u"loopback (HTTP)"_qs, measure, u"s"_qs, runs, 1.15, 1000),
            BenchRows::pairedRatio(u"loopback (HTTP)"_qs, cpuMeasure, u"s"_qs, cpuRuns, 1.25, 1000)};
}
