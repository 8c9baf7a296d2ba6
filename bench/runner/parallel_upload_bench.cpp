/*
 * Writes a set of padded videos, starts the test server behind a rate-limited relay, and times
 * peertube-send against xargs running curl on the same files. In each run, run() calls xargsOnce()
 * and then appOnce() with the configured number at once, then both again with one. Both read
 * m_sources, which run() fills, so the files must be written and the server started before either
 * is called. A failed write, start or timing sets one flag that ends the loops but still lets the
 * cleanup happen, and the result is then empty.
 */
#include "parallel_upload_bench.h"

#include "bench_process.h"
#include "bench_runner.h"
#include "catalog_send_bench.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

ParallelUploadBench::ParallelUploadBench(Options options)
    : m_options(std::move(options)), m_server(m_options.serverScript, m_options.scratchFolder)
{
}

// Stops at the first source that cannot be settled; the caller then gives up its run before the
// timing starts.
bool ParallelUploadBench::settleSources() const
{
    return std::all_of(m_sources.cbegin(), m_sources.cend(),
                       [this](const QString &source) { return BenchProcess::settle(source, m_server.environment()); });
}

std::optional<double> ParallelUploadBench::appOnce(int at) const
{
    const std::optional<qint64> playlist = m_server.freshPlaylist();
    if (!playlist || !settleSources())
        return std::nullopt;
    const QString appData = QDir(m_options.scratchFolder).filePath(u"app-data"_qs);
    const std::optional<double> ms = BenchProcess::timed(
            m_options.sendTool,
            QStringList {u"--instance"_qs, m_server.instance().toString(), u"--app-data"_qs, appData, u"--parallel"_qs,
                         QString::number(at), u"--playlist"_qs, QString::number(*playlist)}
                    + m_sources,
            m_server.environment(), (PeerTubeBenchServer::password() + u'\n').toUtf8());
    // Removed whether or not the send worked: each call uses the same folder, and the next would
    // otherwise start with what this one left there.
    QDir(appData).removeRecursively();
    return ms;
}

std::optional<double> ParallelUploadBench::xargsOnce(int at) const
{
    if (!m_server.freshPlaylist())
        return std::nullopt;
    // The sessions are opened as the app opens them, outside the timing;
    // xargs gets "FILE URL" for each and appends them to `curl … -T`.
    QByteArray pairs;
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        const QString session = m_server.openSession(m_options.sizeBytes, u"bench-%1"_qs.arg(i));
        if (session.isEmpty())
            return std::nullopt;
        // xargs splits its input at blanks and line ends, so the path must hold no blanks or
        // quotes for -n 2 to hand each curl one file and its own URL.
        pairs += (m_sources[i] + u' ' + session + u'\n').toUtf8();
    }
    if (!settleSources())
        return std::nullopt;
    return BenchProcess::timed(u"xargs"_qs,
                               QStringList {u"-P"_qs, QString::number(at), u"-n"_qs, u"2"_qs, u"curl"_qs}
                                       + m_server.putArguments(m_options.sizeBytes) + QStringList {u"-T"_qs},
                               m_server.environment(), pairs);
}

QList<BenchRow> ParallelUploadBench::run()
{
    const QDir scratch(m_options.scratchFolder);
    // The sources and the server's copies, with room to spare.
    const qint64 needed = 2 * m_options.files * m_options.sizeBytes + (qint64(256) << 20);
    // With the default ten files of 100 MiB, needed is 2 * 10 * 100 + 256 = 2256 MiB.
    if (QStorageInfo(scratch.path()).bytesAvailable() < needed) {
        qWarning("bench: %s has too little free space for %lld MiB", qUtf8Printable(scratch.path()), needed >> 20);
        return {};
    }
    bool failed = false;
    for (int i = 0; i < m_options.files && !failed; ++i) {
        // Listed before it is written, so that a file left half written is still removed below.
        m_sources.append(scratch.filePath(u"upload-%1.webm"_qs.arg(i)));
        failed = !CatalogSendBench::writePaddedVideo(m_options.clip, m_sources.last(), m_options.sizeBytes);
    }
    failed = failed || !m_server.start({std::chrono::milliseconds(0), m_options.bytesPerSecond});
    // The order matters: runs[0] and runs[1] below are read as the parallel and the single
    // figures.
    const QList<int> ats {m_options.parallel, 1};
    QList<QList<PairedRun>> runs(ats.size());
    for (int run = 0; run < m_options.runs && !failed; ++run) {
        // In turn, so that whatever else the machine does falls on all alike.
        for (qsizetype a = 0; a < ats.size() && !failed; ++a) {
            const std::optional<double> xargsMs = xargsOnce(ats[a]);
            const std::optional<double> appMs = xargsMs ? appOnce(ats[a]) : std::nullopt;
            failed = !xargsMs || !appMs;
            if (!failed)
                runs[a].append({*appMs, *xargsMs});
        }
    }
    for (const QString &source : std::as_const(m_sources))
        QFile::remove(source);
    m_server.forgetUploads();
    if (failed)
        return {};
    // The default 12,500,000 bytes per second shows as 100 Mbit/s.
    const QString link = u"%1 Mbit/s per connection (HTTP)"_qs.arg(m_options.bytesPerSecond * 8 / 1'000'000);
    // This fills %1 and %2; each row then puts its own number into both places of %3.
    const QString measure = u"send %1 videos of %2 MiB, %3 at once: app / xargs -P %3 curl PUT"_qs.arg(m_options.files)
                                    .arg(m_options.sizeBytes >> 20);
    BenchRow parallel = BenchRows::pairedRatio(link, measure.arg(ats[0]), u"s"_qs, runs[0], 1.15, 1000);
    // One at a time is reported only: the figure the gain is read against.
    BenchRow single = BenchRows::pairedRatio(link, measure.arg(1), u"s"_qs, runs[1], 1.15, 1000);
    single.goalKind = BenchRow::Goal::None;
    return {parallel, single};
}
