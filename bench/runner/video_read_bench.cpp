/*
 * Measures how fast videos are read, in two ways. First it makes short clips with ffmpeg and
 * compares one quorvell-catalog add of them all with an ffprobe process per clip, in pairs within
 * each run. Then it calls FfmpegVideoProbe directly, in this process, on one long video that is
 * kept between runs of the bench. run() needs both kinds of file before it measures, and returns
 * no rows at all if making, adding or reading one fails.
 */
#include "video_read_bench.h"

#include "bench_process.h"
#include "bench_runner.h"
#include "platform/catalog/ffmpeg_video_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

namespace {

// The limit for the median read of the long video, in milliseconds.
constexpr double readGoalMs = 500;
constexpr int longFileReads = 5;

// Runs the ffmpeg tool to make a file; false when it fails (logged).
bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    // Lets ffmpeg's own message appear beside the warning below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -y an existing file is overwritten; ffmpeg would otherwise ask first or refuse.
    process.start(u"ffmpeg"_qs, QStringList {u"-v"_qs, u"error"_qs, u"-y"_qs} + arguments);
    // Half an hour at most, as encoding the long video can take a while. A tool that never started
    // also fails here.
    const bool made = process.waitForFinished(30 * 60 * 1000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    if (!made)
        qWarning("bench: ffmpeg %s failed", qUtf8Printable(arguments.join(u' ')));
    return made;
}

} // namespace

VideoReadBench::VideoReadBench(Options options) : m_options(std::move(options))
{
    // Reads the member, since the parameter has already been moved from.
    m_environment = BenchProcess::scratchEnvironment(m_options.scratchFolder);
}

QStringList VideoReadBench::makeClips() const
{
    // One second each of a moving test picture, cut from one stream, so
    // that every clip differs and none is the copy of another.
    const QDir folder(QDir(m_options.scratchFolder).filePath(u"clips"_qs));
    QDir().mkpath(folder.path());
    // A segment can be cut only at a key frame: -g 25 at 25 frames per second puts one at each
    // second, where -segment_time 1 wants its cut.
    if (!ffmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc=size=320x180:rate=25"_qs, u"-t"_qs,
                 QString::number(m_options.clips), u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-g"_qs,
                 u"25"_qs, u"-f"_qs, u"segment"_qs, u"-segment_time"_qs, u"1"_qs, u"-reset_timestamps"_qs, u"1"_qs,
                 folder.filePath(u"clip-%03d.mp4"_qs)}))
        return {};
    QStringList clips;
    for (const QString &name : folder.entryList({u"clip-*.mp4"_qs}, QDir::Files, QDir::Name))
        clips.append(folder.filePath(name));
    // The folder may hold more clips than asked for, from an earlier, larger run, say: with 60
    // files and 50 wanted, the first 50 by name are used. Too few gives an empty list, which run()
    // takes as a failure.
    return clips.size() >= m_options.clips ? clips.mid(0, m_options.clips) : QStringList {};
}

QString VideoReadBench::longFile() const
{
    // Ten minutes of 1080p at a low bitrate, a key frame every ten seconds.
    const QString path = QDir(m_options.keepFolder).filePath(u"long-1080p.mp4"_qs);
    // A missing file has size 0 here, so this covers both a missing and an empty one.
    if (QFileInfo(path).size() > 0)
        return path;
    // Encoded under another name and renamed when done, so that an interrupted encode is not taken
    // for the finished video next time. The .part ending hides the format from ffmpeg, hence the
    // explicit -f mp4.
    const QString part = path + u".part"_qs;
    if (!ffmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc2=size=1920x1080:rate=10"_qs, u"-t"_qs, u"600"_qs,
                 u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-b:v"_qs, u"300k"_qs, u"-g"_qs, u"100"_qs,
                 u"-f"_qs, u"mp4"_qs, part})
        || !QFile::rename(part, path))
        return {};
    return path;
}

std::optional<double> VideoReadBench::probeAll(const QStringList &clips) const
{
    // A sum over one process per clip, so each clip's share includes starting ffprobe.
    double total = 0;
    for (const QString &clip : clips) {
        const std::optional<double> ms = BenchProcess::timed(
                u"ffprobe"_qs, {u"-v"_qs, u"error"_qs, u"-show_format"_qs, u"-show_streams"_qs, clip}, m_environment);
        if (!ms)
            return std::nullopt;
        total += *ms;
    }
    return total;
}

std::optional<double> VideoReadBench::addAll(const QStringList &clips, int run) const
{
    // Each run has a catalog of its own, so clips added by an earlier run are not already in it.
    const QString catalog = QDir(m_options.scratchFolder).filePath(u"catalog-%1"_qs.arg(run));
    const QStringList base {u"--catalog"_qs, catalog};
    QProcess create;
    create.setProcessEnvironment(m_environment);
    // Making the playlist is preparation and stays outside the timing; the tool prints the id that
    // the add below needs.
    create.start(m_options.catalogTool, base + QStringList {u"create"_qs, u"Read bench"_qs});
    if (!create.waitForFinished(BenchProcess::timeoutMs) || create.exitCode() != 0) {
        qWarning("bench: cannot make a playlist in %s", qUtf8Printable(catalog));
        return std::nullopt;
    }
    const QString playlist = QString::fromUtf8(create.readAllStandardOutput().trimmed());
    // One `add` takes them all, as an administrator adding a folder would.
    const std::optional<double> total =
            BenchProcess::timed(m_options.catalogTool, base + QStringList {u"add"_qs, playlist} + clips, m_environment);
    // Done after the timing and also when the add failed.
    QDir(catalog).removeRecursively();
    return total;
}

QList<BenchRow> VideoReadBench::run()
{
    const QStringList clips = makeClips();
    const QString longVideo = longFile();
    if (clips.isEmpty() || longVideo.isEmpty())
        return {};

    QList<PairedRun> runs;
    for (int i = 0; i < m_options.runs; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        const std::optional<double> probed = probeAll(clips);
        const std::optional<double> added = addAll(clips, i);
        if (!probed || !added)
            return {};
        // The app's time goes first and the reference second, as the ratio's label reads.
        runs.append({*added, *probed});
    }
    const QList<BenchRow> rows {BenchRows::pairedRatio(
            u"disk"_qs, u"add %1 different 1 s clips, one quorvell-catalog add / ffprobe per clip"_qs.arg(clips.size()),
            u"s"_qs, runs, 1.0, 1000)};

    // The reader itself, in this process: opening, the facts, the seek and
    // the decoded, scaled frame.
    QList<double> reads;
    QJsonArray samples;
    for (int i = 0; i < longFileReads; ++i) {
        // A new reader for each pass, so that opening the file is part of every sample. The timer
        // starts after it is constructed and covers probe() alone.
        FfmpegVideoProbe reader;
        VideoFacts facts;
        QString problem;
        QElapsedTimer timer;
        timer.start();
        if (!reader.probe(longVideo, &facts, &problem)) {
            qWarning("bench: %s cannot be read: %s", qUtf8Printable(longVideo), qUtf8Printable(problem));
            return {};
        }
        // Nanoseconds to milliseconds: 250,000,000 becomes 250.
        reads.append(double(timer.nsecsElapsed()) / 1e6);
        samples.append(reads.last());
    }
    // Filled in by hand because nothing is run against it: the median is held to a fixed limit
    // rather than to a ratio, and the single reads are kept as samples to show their spread.
    BenchRow read;
    read.platform = u"disk"_qs;
    read.measure = u"read a 10 min 1080p video: facts and thumbnail frame (median of %1)"_qs.arg(longFileReads);
    read.unit = u"ms"_qs;
    read.app = BenchStats::median(reads);
    read.goalKind = BenchRow::Goal::Below;
    read.goal = readGoalMs;
    read.samples.insert(u"reads"_qs, samples);
    return rows + QList<BenchRow> {read};
}
