#include "platform/catalog/ffmpeg_video_probe.h"
#include "platform/host/deferred_video_probe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <QtEndian>

#include <bit>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QString media(const char *name)
{
    return QStringLiteral(QUORVELL_FIXTURES_DIR "/media/") + QString::fromLatin1(name);
}

// One count of a /proc io file: "rchar" (bytes read through read() and
// the like) or "syscr" (such calls made), so far.
qint64 ioCount(const QString &ioFile, const QByteArray &key)
{
    QFile io(ioFile);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().toLongLong();
    }
    return -1;
}

qint64 bytesReadByThisProcess()
{
    return ioCount(u"/proc/self/io"_qs, "rchar");
}

// By one thread of this process only, those that found nothing included.
qint64 readsByThread(pid_t thread)
{
    return ioCount(u"/proc/self/task/%1/io"_qs.arg(thread), "syscr");
}

// Appends tail to a file while a thread of this process reads it, the way a
// recorder writes ahead of a reader that follows: a piece after each read
// that thread makes, one that met the end of the file too. An endless
// writer starts the tail again at its end and stops only when told to.
class FileWriter {
public:
    FileWriter(const QString &file, QByteArray tail, bool endless, pid_t reader)
        : m_thread([this, file, tail = std::move(tail), endless, reader] { write(file, tail, endless, reader); })
    {
    }
    ~FileWriter() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void write(const QString &name, const QByteArray &tail, bool endless, pid_t reader)
    {
        constexpr qsizetype piece = 16 << 10;
        QFile file(name);
        if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
            return;
        qint64 seen = readsByThread(reader);
        qsizetype at = 0;
        while (!m_stop && (endless || at < tail.size())) {
            const qint64 now = readsByThread(reader);
            // Yielding, not sleeping: a probe of these small files makes
            // its few reads in about a millisecond, and would end before a
            // sleeping writer woke.
            if (now == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = now;
            if (at == tail.size())
                at = 0;
            const qsizetype length = std::min(piece, tail.size() - at);
            if (file.write(tail.constData() + at, length) != length)
                return;
            at += length;
        }
    }

    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

double meanBrightness(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    qint64 sum = 0;
    for (int row = 0; row < grey.height(); ++row) {
        const uchar *line = grey.constScanLine(row);
        for (int column = 0; column < grey.width(); ++column)
            sum += line[column];
    }
    return double(sum) / (qint64(grey.width()) * grey.height());
}

} // namespace

class TestVideoProbe : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_h264 = u"libx264"_qs; // or mpeg4 where FFmpeg has no H.264 encoder
    QString m_vp9 = u"libvpx-vp9"_qs;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs the ffmpeg tool with arguments; true when it made its file.
    static bool ffmpeg(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(u"ffmpeg"_qs, QStringList {u"-nostdin"_qs, u"-v"_qs, u"error"_qs, u"-y"_qs} + arguments);
        return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    static QStringList testPicture(double seconds, const char *size = "64x36")
    {
        return {u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                u"testsrc=size=%1:rate=25:duration=%2"_qs.arg(QString::fromLatin1(size)).arg(seconds)};
    }

    static QStringList tone(double seconds)
    {
        return {u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"sine=frequency=440:duration=%1"_qs.arg(seconds)};
    }

    // Overwrites the duration in a Matroska file's header, in milliseconds.
    static bool claimDuration(const QString &file, double durationMs)
    {
        QFile matroska(file);
        if (!matroska.open(QIODevice::ReadWrite))
            return false;
        const QByteArray head = matroska.read(4096);
        const qsizetype at = head.indexOf(QByteArray::fromHex("448988")); // Duration, an 8-byte float
        if (at < 0)
            return false;
        const quint64 bits = std::bit_cast<quint64>(durationMs);
        QByteArray bigEndian(8, Qt::Uninitialized);
        qToBigEndian(bits, bigEndian.data());
        return matroska.seek(at + 3) && matroska.write(bigEndian) == 8;
    }

    static bool hasEncoder(const QString &name)
    {
        QProcess tool;
        tool.start(u"ffmpeg"_qs, {u"-hide_banner"_qs, u"-encoders"_qs});
        tool.waitForFinished(-1);
        return tool.readAllStandardOutput().contains(u" %1 "_qs.arg(name).toLatin1());
    }

    // Where the mp4's index (its top-level "moov" box) starts, or -1.
    static qsizetype mp4IndexAt(const QByteArray &mp4)
    {
        qsizetype at = 0;
        while (at + 8 <= mp4.size()) {
            const qint64 size = qFromBigEndian<quint32>(mp4.constData() + at);
            if (mp4.mid(at + 4, 4) == "moov")
                return at;
            if (size < 8) // 0 (to the end) and 1 (a 64-bit size) do not occur in what ffmpeg writes here
                return -1;
            at += size;
        }
        return -1;
    }

    static bool probe(const QString &file, VideoFacts *facts, QString *problem,
                      std::chrono::milliseconds deadline = FfmpegVideoProbe::defaultDeadline)
    {
        FfmpegVideoProbe probe;
        probe.setDeadline(deadline);
        return probe.probe(file, facts, problem);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(u"ffmpeg"_qs).isEmpty(), "the ffmpeg tool makes the test's videos");
        if (!hasEncoder(m_h264))
            m_h264 = u"mpeg4"_qs;
        if (!hasEncoder(m_vp9))
            m_vp9 = u"libvpx"_qs;

        // Moving picture only, in each container the catalogs meet most.
        QVERIFY(ffmpeg(testPicture(2) + QStringList {u"-c:v"_qs, m_h264, u"-g"_qs, u"10"_qs, path(u"h264.mp4"_qs)}));
        QVERIFY(ffmpeg(testPicture(1.5, "36x64") + tone(1.5)
                       + QStringList {u"-c:v"_qs, m_vp9, u"-c:a"_qs, u"libopus"_qs, u"-shortest"_qs,
                                      path(u"vp9-with-sound.webm"_qs)}));
        QVERIFY(ffmpeg(testPicture(3, "640x360") + tone(3)
                       + QStringList {u"-c:v"_qs, u"mpeg4"_qs, u"-c:a"_qs, u"flac"_qs, path(u"large.mkv"_qs)}));
        QVERIFY(ffmpeg(testPicture(1) + QStringList {u"-c:v"_qs, u"mpeg4"_qs, path(u"plain.mov"_qs)}));
        // A phone's portrait video: stored lying down, marked to be turned.
        QVERIFY(ffmpeg({u"-i"_qs, path(u"plain.mov"_qs), u"-c"_qs, u"copy"_qs, u"-metadata:s:v:0"_qs, u"rotate=90"_qs,
                        path(u"turned.mov"_qs)}));
        QVERIFY(ffmpeg(tone(1) + QStringList {u"-c:a"_qs, u"libopus"_qs, path(u"sound-only.ogg"_qs)}));
        // A video track that holds no frame, beside a second of sound.
        QVERIFY(ffmpeg(tone(1)
                       + QStringList {u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"color=size=64x36:duration=1"_qs, u"-map"_qs,
                                      u"0"_qs, u"-map"_qs, u"1"_qs, u"-frames:v"_qs, u"0"_qs, u"-c:a"_qs, u"flac"_qs,
                                      u"-c:v"_qs, u"mpeg4"_qs, path(u"empty-track.mkv"_qs)}));
        QVERIFY(ffmpeg(testPicture(0.04) + QStringList {u"-frames:v"_qs, u"1"_qs, path(u"picture.png"_qs)}));
        QVERIFY(QFile::rename(path(u"picture.png"_qs), path(u"picture.mp4"_qs)));

        // The mp4 without its index, which its muxer writes last.
        QFile whole(path(u"h264.mp4"_qs));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile truncated(path(u"truncated.mp4"_qs));
        QVERIFY(truncated.open(QIODevice::WriteOnly));
        QVERIFY(truncated.write(whole.read(whole.size() / 2)) > 0);
        truncated.close();

        QVERIFY(::mkfifo(QFile::encodeName(path(u"fifo.mp4"_qs)).constData(), 0600) == 0);

        // A valid head, then 4 GiB of nothing: a hole, not written to disk.
        QVERIFY(ffmpeg(
                testPicture(2)
                + QStringList {u"-c:v"_qs, u"mpeg4"_qs, u"-movflags"_qs, u"+faststart"_qs, path(u"sparse.mp4"_qs)}));
        QVERIFY(QFile::resize(path(u"sparse.mp4"_qs), qint64(4) << 30));
        // A Matroska file that claims ten hours and holds two seconds, then
        // 4 GiB of nothing: the frame a tenth in is looked for through it all.
        QVERIFY(ffmpeg(testPicture(2) + QStringList {u"-c:v"_qs, u"mpeg4"_qs, path(u"endless.mkv"_qs)}));
        QVERIFY(claimDuration(path(u"endless.mkv"_qs), 36'000'000));
        QVERIFY(QFile::resize(path(u"endless.mkv"_qs), qint64(4) << 30));

        // Finished files, to be written again while they are read.
        QVERIFY(ffmpeg(testPicture(2)
                       + QStringList {u"-c:v"_qs, u"mpeg4"_qs, u"-movflags"_qs, u"+faststart"_qs,
                                      path(u"index-first.mp4"_qs)}));
        QVERIFY(ffmpeg(testPicture(2) + QStringList {u"-c:v"_qs, u"mpeg4"_qs, path(u"recorded.mkv"_qs)}));
        QVERIFY(ffmpeg(testPicture(2) + QStringList {u"-c:v"_qs, u"mpeg4"_qs, path(u"recorded.ts"_qs)}));
        QVERIFY(ffmpeg(testPicture(2) + QStringList {u"-c:v"_qs, u"mpeg4"_qs, path(u"claims-ten-hours.mkv"_qs)}));
        QVERIFY(claimDuration(path(u"claims-ten-hours.mkv"_qs), 36'000'000));

        // Black up to 0.4 s, then white; its only key frame is the first.
        // A tenth of its 5 s is past the black.
        QVERIFY(ffmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                        u"color=c=black:size=64x36:rate=25:duration=5,"
                        "drawbox=color=white:t=fill:enable='gte(t,0.4)'"_qs,
                        u"-c:v"_qs, u"mpeg4"_qs, u"-g"_qs, u"1000"_qs,
                        // no key frame where the picture changes either
                        u"-sc_threshold"_qs, u"1000000000"_qs, path(u"late-light.mp4"_qs)}));
    }

    void readsWhatThePlayerCanShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("hasSound");

        const QString h264 = m_h264 == u"libx264" ? u"h264"_qs : u"mpeg4"_qs;
        const QString vp9 = m_vp9 == u"libvpx-vp9" ? u"vp9"_qs : u"vp8"_qs;
        QTest::newRow("mp4") << path(u"h264.mp4"_qs) << u"mp4"_qs << h264 << qint64(2000) << QSize(64, 36) << false;
        QTest::newRow("webm, portrait, with sound")
                << path(u"vp9-with-sound.webm"_qs) << u"webm"_qs << vp9 << qint64(1500) << QSize(36, 64) << true;
        QTest::newRow("mkv, larger than a thumbnail")
                << path(u"large.mkv"_qs) << u"matroska"_qs << u"mpeg4"_qs << qint64(3000) << QSize(640, 360) << true;
        QTest::newRow("mov") << path(u"plain.mov"_qs) << u"mov"_qs << u"mpeg4"_qs << qint64(1000) << QSize(64, 36)
                             << false;
        QTest::newRow("mov marked to be turned")
                << path(u"turned.mov"_qs) << u"mov"_qs << u"mpeg4"_qs << qint64(1000) << QSize(36, 64) << false;
        QTest::newRow("webm made by another encoder") << media("clip-with-sound-240x320.webm") << u"webm"_qs
                                                      << u"vp8"_qs << qint64(1625) << QSize(240, 320) << true;
    }

    void readsWhatThePlayerCanShow()
    {
        QFETCH(QString, file);
        QFETCH(QString, container);
        QFETCH(QString, codec);
        QFETCH(qint64, durationMs);
        QFETCH(QSize, size);
        QFETCH(bool, hasSound);

        VideoFacts facts;
        QString problem;
        QVERIFY2(probe(file, &facts, &problem), qPrintable(problem));
        QVERIFY2(qAbs(facts.durationMs - durationMs) <= 60, qPrintable(QString::number(facts.durationMs)));
        QVERIFY2(facts.container.split(u',').contains(container), qPrintable(facts.container));
        QCOMPARE(facts.videoCodec, codec);
        QCOMPARE(facts.videoSize, size);
        QCOMPARE(facts.hasSound, hasSound);
        // Never enlarged, and no side past the thumbnail's.
        QCOMPARE(facts.frame.size(), size.scaled(640, 640, Qt::KeepAspectRatio).boundedTo(size));
    }

    void refusesWhatThePlayerCannotShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");

        const QString notShown = u" is not a video the player can show: "_qs;
        QTest::newRow("sound only") << path(u"sound-only.ogg"_qs) << notShown + u"it has no video track."_qs;
        QTest::newRow("video track without a frame")
                << path(u"empty-track.mkv"_qs) << notShown + u"its video track holds no picture."_qs;
        QTest::newRow("picture named .mp4") << path(u"picture.mp4"_qs) << notShown + u"it has no duration."_qs;
        QTest::newRow("mp4 cut in half") << path(u"truncated.mp4"_qs) << notShown + u"its format is not known."_qs;
        QTest::newRow("text named .mp4") << media("not-a-video.mp4") << notShown + u"its format is not known."_qs;
        QTest::newRow("FIFO, never opened") << path(u"fifo.mp4"_qs) << u" is not a regular file."_qs;
        QTest::newRow("missing file") << path(u"gone.webm"_qs) << u" does not exist."_qs;
        QTest::newRow("folder") << m_dir.path() << u" is not a regular file."_qs;
    }

    void refusesWhatThePlayerCannotShow()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);

        VideoFacts facts;
        QString problem;
        QVERIFY(!probe(file, &facts, &problem));
        QCOMPARE(problem, QDir::toNativeSeparators(file) + reason);
        QVERIFY(facts.frame.isNull());
    }

    // A file still being written, as a recorder leaves it: a head, and the
    // rest of a finished video appended while the probe reads. The probe
    // takes the file as it finds it and never waits at its end for more: it
    // gives the facts of some state the file passed through, between the
    // head alone and the finished video, or the head's own refusal. Only a
    // file that never ends may keep it to its deadline.
    void readsAFileThatGrows_data()
    {
        QTest::addColumn<QString>("finished");
        QTest::addColumn<double>("headShare"); // below 0: all up to the mp4's index
        QTest::addColumn<bool>("endless");

        QTest::newRow("nothing written yet") << path(u"recorded.mkv"_qs) << 0.0 << false;
        QTest::newRow("mp4, its index still to come") << path(u"h264.mp4"_qs) << -1.0 << false;
        QTest::newRow("mp4, its index first, half its frames") << path(u"index-first.mp4"_qs) << 0.5 << false;
        QTest::newRow("mkv, half its clusters") << path(u"recorded.mkv"_qs) << 0.5 << false;
        QTest::newRow("MPEG-TS, half its packets") << path(u"recorded.ts"_qs) << 0.5 << false;
        QTest::newRow("MPEG-TS, its first frame") << path(u"recorded.ts"_qs) << 0.05 << false;
        // It claims ten hours, and its writer starts its clusters again at
        // each end: the frame an hour in never comes.
        QTest::newRow("mkv that never ends") << path(u"claims-ten-hours.mkv"_qs) << 0.5 << true;
    }

    void readsAFileThatGrows()
    {
        QFETCH(QString, finished);
        QFETCH(double, headShare);
        QFETCH(bool, endless);

        QFile source(finished);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        const qsizetype headSize = headShare < 0 ? mp4IndexAt(whole) : qsizetype(double(whole.size()) * headShare);
        QVERIFY(headSize >= 0);
        const QString growing = path(u"growing-"_qs + QFileInfo(finished).fileName());
        const auto writeHead = [&] {
            QFile head(growing);
            return head.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    && head.write(whole.left(headSize)) == headSize;
        };

        // The two ends of what the probe may meet.
        VideoFacts last;
        QString problem;
        QVERIFY2(probe(finished, &last, &problem), qPrintable(problem));
        VideoFacts first;
        QString headProblem;
        QVERIFY(writeHead());
        const bool headRead = probe(growing, &first, &headProblem);
        const auto late = [](const QString &problem, std::chrono::milliseconds deadline) {
            return problem.endsWith(u" within %1 seconds."_qs.arg(double(deadline.count()) / 1000));
        };
        // Nothing grows there: its answer is its own, never the deadline's.
        QVERIFY2(headRead || !late(headProblem, FfmpegVideoProbe::defaultDeadline), qPrintable(headProblem));

        // Where the writer stands against the reader differs from round to
        // round: a few rounds meet more of the states between.
        for (int round = 0; round < 5; ++round) {
            QVERIFY(writeHead());
            FileWriter writer(growing, whole.mid(headSize), endless, ::gettid());
            VideoFacts facts;
            const std::chrono::milliseconds deadline = endless ? 1s : FfmpegVideoProbe::defaultDeadline;
            const bool read = probe(growing, &facts, &problem, deadline);
            writer.stop();
            if (!read) {
                QVERIFY2((endless && late(problem, deadline)) || (!headRead && problem == headProblem),
                         qPrintable(problem));
                continue;
            }
            QCOMPARE(facts.container, last.container);
            QCOMPARE(facts.videoCodec, last.videoCodec);
            QCOMPARE(facts.videoSize, last.videoSize);
            QCOMPARE(facts.hasSound, last.hasSound);
            QVERIFY(!facts.frame.isNull());
            const qint64 fewest = headRead ? first.durationMs : 0;
            QVERIFY2(facts.durationMs > 0 && facts.durationMs >= fewest && facts.durationMs <= last.durationMs,
                     qPrintable(
                             u"%1 ms, not within %2 to %3"_qs.arg(facts.durationMs).arg(fewest).arg(last.durationMs)));
        }
    }

    // Seeking lands on the key frame at the start, which is black; the
    // frame a tenth in is decoded from there and is white.
    void takesTheFrameATenthInPastTheKeyFrame()
    {
        VideoFacts facts;
        QString problem;
        QVERIFY2(probe(path(u"late-light.mp4"_qs), &facts, &problem), qPrintable(problem));
        QCOMPARE(facts.frame.size(), QSize(64, 36));
        const double brightness = meanBrightness(facts.frame);
        QVERIFY2(brightness > 200, qPrintable(QString::number(brightness)));
    }

    void readsTheHeadOfAHugeSparseFileOnly()
    {
        const qint64 before = bytesReadByThisProcess();
        QVERIFY(before >= 0);
        VideoFacts facts;
        QString problem;
        QVERIFY2(probe(path(u"sparse.mp4"_qs), &facts, &problem), qPrintable(problem));
        QVERIFY2(qAbs(facts.durationMs - 2000) <= 60, qPrintable(QString::number(facts.durationMs)));
        QCOMPARE(facts.videoSize, QSize(64, 36));
        const qint64 read = bytesReadByThisProcess() - before;
        QVERIFY2(read < 64 << 20, qPrintable(QString::number(read)));
    }

    // Without a deadline the reader seeks through all 4 GiB of the file,
    // for a minute or more; stopped at its deadline, it reads a fraction.
    void givesUpAtItsDeadline()
    {
        VideoFacts facts;
        QString problem;
        const qint64 before = bytesReadByThisProcess();
        QVERIFY(!probe(path(u"endless.mkv"_qs), &facts, &problem, 300ms));
        const qint64 read = bytesReadByThisProcess() - before;
        QVERIFY2(problem.startsWith(QDir::toNativeSeparators(path(u"endless.mkv"_qs))
                                    + u" is not a video the player can show: "_qs)
                         && problem.endsWith(u" within 0.3 seconds."_qs),
                 qPrintable(problem));
        QVERIFY2(read < qint64(1) << 30, qPrintable(QString::number(read)));
    }

    // Called off once it is well into the file, it stops there.
    void stopsWhenCancelled()
    {
        FfmpegVideoProbe probe;
        auto cancelled = std::make_shared<std::atomic_bool>(false);
        probe.setCancelFlag(cancelled);
        VideoFacts facts;
        QString problem;
        const qint64 before = bytesReadByThisProcess();
        QFuture<bool> probing =
                QtConcurrent::run([&] { return probe.probe(path(u"endless.mkv"_qs), &facts, &problem); });
        const auto stop = qScopeGuard([&] {
            *cancelled = true;
            probing.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(bytesReadByThisProcess() - before > 16 << 20 || probing.isFinished(), 60'000);
        *cancelled = true;
        QVERIFY(!probing.result());
        const qint64 read = bytesReadByThisProcess() - before;
        QCOMPARE(problem, u"Cancelled."_qs);
        QVERIFY2(read < qint64(1) << 30, qPrintable(QString::number(read)));

        // The flag holds for the probes after it, until it is lowered.
        QVERIFY(!probe.probe(path(u"h264.mp4"_qs), &facts, &problem));
        QCOMPARE(problem, u"Cancelled."_qs);
        *cancelled = false;
        QVERIFY2(probe.probe(path(u"h264.mp4"_qs), &facts, &problem), qPrintable(problem));
    }

    // The app's probe loads the reader at its first video and reads as the
    // reader does, with the cancel flag it was given before that.
    void theAppsProbeLoadsTheReaderAtItsFirstVideo()
    {
        DeferredVideoProbe deferred({u"/nonexistent"_qs, QStringLiteral(QUORVELL_VIDEO_READER_FOLDER)});
        auto cancelled = std::make_shared<std::atomic_bool>(false);
        deferred.setCancelFlag(cancelled);
        VideoFacts loaded;
        VideoFacts direct;
        QString problem;
        QVERIFY2(deferred.probe(path(u"vp9-with-sound.webm"_qs), &loaded, &problem), qPrintable(problem));
        QVERIFY2(probe(path(u"vp9-with-sound.webm"_qs), &direct, &problem), qPrintable(problem));
        QCOMPARE(loaded.durationMs, direct.durationMs);
        QCOMPARE(loaded.videoSize, direct.videoSize);
        QCOMPARE(loaded.hasSound, direct.hasSound);
        QCOMPARE(loaded.frame, direct.frame);

        *cancelled = true;
        QVERIFY(!deferred.probe(path(u"h264.mp4"_qs), &loaded, &problem));
        QCOMPARE(problem, u"Cancelled."_qs);
    }

    // Without the module, every video is refused with a reason, and the
    // missing module is logged once, not at every video.
    void refusesEveryVideoWhenTheReaderIsMissing()
    {
        const QTemporaryDir empty;
        DeferredVideoProbe deferred({empty.path()});
        const QRegularExpression missing(u"^Module quorvell-video-reader did not load: "_qs);
        QTest::ignoreMessage(QtWarningMsg, missing);
        QTest::failOnWarning(missing);
        for (int i = 0; i < 2; ++i) {
            VideoFacts facts;
            QString problem;
            QVERIFY(!deferred.probe(path(u"h264.mp4"_qs), &facts, &problem));
            QCOMPARE(problem, u"Videos cannot be read here: the video reader did not load."_qs);
        }
    }

    // The catalogs read videos on their worker threads, several at once.
    void worksOnSeveralThreadsAtOnce()
    {
        QList<QString> files;
        for (int i = 0; i < 4; ++i)
            files << path(u"vp9-with-sound.webm"_qs) << path(u"large.mkv"_qs);
        const QList<QString> problems = QtConcurrent::blockingMapped(files, [](const QString &file) {
            VideoFacts facts;
            QString problem;
            return probe(file, &facts, &problem) && !facts.frame.isNull() ? QString() : problem + u"!"_qs;
        });
        QCOMPARE(problems, QList<QString>(files.size()));
    }
};

QTEST_GUILESS_MAIN(TestVideoProbe)
#include "tst_video_probe.moc"
