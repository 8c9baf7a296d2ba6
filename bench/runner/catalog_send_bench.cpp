/*
 * Pits the catalog tool's add against cp plus sync on one padded source file, and reduces the
 * pairs to a single report row. run() checks the free space, writes the source, then alternates
 * the two sides; sendOnce() does the catalog side in a catalog of its own. The source is settled
 * before each timed copy, so neither side inherits the other's unfinished writes. All child
 * processes share the environment the constructor builds from the scratch folder. A failure on
 * either side ends the loop and discards the pairs already taken.
 */
#include "catalog_send_bench.h"

#include "bench_process.h"
#include "bench_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 blockBytes = qint64(8) << 20;

QJsonArray toJson(const QList<double> &values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

} // namespace

CatalogSendBench::CatalogSendBench(Options options) : m_options(std::move(options))
{
    m_environment = BenchProcess::scratchEnvironment(m_options.scratchFolder);
}

// Fails when the clip is already longer than sizeBytes, since it pads and does not cut. A failed
// write can leave a partial file at path.
bool CatalogSendBench::writePaddedVideo(const QString &clip, const QString &path, qint64 sizeBytes)
{
    QFile in(clip);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray video = in.readAll();
    if (video.size() > sizeBytes || out.write(video) != video.size())
        return false;
    // May start uninitialized because fillRange overwrites all of it: 8 MiB is 2097152 whole
    // 32-bit words.
    QByteArray block(blockBytes, Qt::Uninitialized);
    // A fixed seed gives the same padding for the same clip and size.
    QRandomGenerator random(20261215);
    random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / qsizetype(sizeof(quint32)));
    // For a 1 MiB clip padded to 20 MiB, left goes 19, 11, 3 MiB and the last write is 3 MiB.
    for (qint64 left = sizeBytes - video.size(); left > 0;) {
        const qint64 n = std::min(left, blockBytes);
        // Every block differs, so neither deduplication nor compression can
        // shorten the copy.
        const qint64 stamp = left;
        // left shrinks each round, so the stamp does not repeat. The block stays 8 MiB long, so
        // the stamp fits even when the last write is short.
        std::memcpy(block.data(), &stamp, sizeof stamp);
        if (out.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return out.flush() && out.size() == sizeBytes;
}

// What create prints, trimmed, is the playlist argument of add. Making the catalog stays outside
// the measured time.
std::optional<double> CatalogSendBench::sendOnce(const QString &source, int run) const
{
    const QString catalog = QDir(m_options.scratchFolder).filePath(u"catalog-%1"_qs.arg(run));
    const QStringList base {u"--catalog"_qs, catalog};
    QProcess create;
    create.setProcessEnvironment(m_environment);
    create.start(m_options.catalogTool, base + QStringList {u"create"_qs, u"Send bench"_qs});
    // The exit code means something only once the process has finished, hence the order of the two
    // tests.
    if (!create.waitForFinished(BenchProcess::timeoutMs) || create.exitCode() != 0) {
        qWarning("bench: cannot make a playlist in %s: %s", qUtf8Printable(catalog),
                 create.readAllStandardError().constData());
        return std::nullopt;
    }
    const QString playlist = QString::fromUtf8(create.readAllStandardOutput().trimmed());
    std::optional<double> ms;
    if (BenchProcess::settle(source, m_environment))
        ms = BenchProcess::timed(m_options.catalogTool, base + QStringList {u"add"_qs, playlist, source},
                                 m_environment);
    // Done whether or not add succeeded, so the next run again needs room for just one copy beside
    // the source.
    QDir(catalog).removeRecursively();
    return ms;
}

QList<BenchRow> CatalogSendBench::run()
{
    const QDir scratch(m_options.scratchFolder);
    const QStorageInfo disk(scratch.path());
    // The source and one copy at a time, with room to spare.
    if (disk.bytesAvailable() < 2 * m_options.sizeBytes + (qint64(256) << 20)) {
        qWarning("bench: %s has too little free space for two copies of %lld MiB", qUtf8Printable(scratch.path()),
                 m_options.sizeBytes >> 20);
        return {};
    }
    const QString source = scratch.filePath(u"padded.webm"_qs);
    const QString copy = scratch.filePath(u"copy.webm"_qs);
    if (!writePaddedVideo(m_options.clip, source, m_options.sizeBytes)) {
        qWarning("bench: cannot write %s", qUtf8Printable(source));
        return {};
    }

    QList<PairedRun> runs;
    QList<double> cpOnly;
    bool failed = false;
    for (int i = 0; i < m_options.runs && !failed; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        std::optional<double> cpMs, flushMs;
        if (BenchProcess::settle(source, m_environment)) {
            // No clone: a file system that shares the blocks would copy nothing.
            cpMs = BenchProcess::timed(u"cp"_qs, {u"--reflink=never"_qs, source, copy}, m_environment);
            // flushMs is set only after cpMs, so testing flushMs below covers both before they are
            // dereferenced.
            if (cpMs)
                flushMs = BenchProcess::timed(u"sync"_qs, {copy}, m_environment);
        }
        QFile::remove(copy);
        const std::optional<double> addMs = sendOnce(source, i);
        failed = !flushMs || !addMs;
        if (!failed) {
            runs.append({*addMs, *cpMs + *flushMs});
            cpOnly.append(*cpMs);
        }
    }
    // Before the failure check, so the source goes on both ways out.
    QFile::remove(source);
    if (failed)
        return {};

    const QString label = u"disk (%1)"_qs.arg(QString::fromLatin1(disk.fileSystemType()));
    const QString measure = u"send %1 MiB video to the catalog, add / cp and flush"_qs.arg(m_options.sizeBytes >> 20);
    BenchRow row = BenchRows::pairedRatio(label, measure, u"s"_qs, runs, 1.5, 1000);
    row.samples.insert(u"cpWithoutFlush"_qs, toJson(cpOnly));
    return {row};
}
