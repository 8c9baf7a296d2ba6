#include "platform/catalog/multimedia_video_probe.h"

#include "platform/catalog/catalog_rules.h"
#include "platform/catalog/run_or_abandon.h"
#include "platform/services/logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <functional>

namespace {

// Runs events until done() holds or the deadline passes. Whatever may make
// done() true must quit loop; the timer quits it at the deadline.
bool waitFor(QEventLoop &loop, const QDeadlineTimer &deadline, const std::function<bool()> &done)
{
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire early, and the deadline would be missed by a hair.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        timer.start(std::max<qint64>(1, deadline.remainingTime()));
        loop.exec();
    }
    return true;
}

bool isSettled(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
            || status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia;
}

QString notShown(const QString &file, const QString &reason)
{
    return QStringLiteral("%1 is not a video the player can show: %2").arg(QDir::toNativeSeparators(file), reason);
}

// How long past its own deadline an attempt may take before it counts as
// hung, and how many attempts a probe makes.
constexpr std::chrono::seconds hangGrace(5);
constexpr int attempts = 2;

// What one attempt found: the facts, or why the file is refused.
struct Outcome {
    bool accepted = false;
    VideoFacts facts;
    QString problem;
};

// Opens file with a player of its own in this thread and takes its frame,
// giving up at timeout.
Outcome probeHere(const QString &file, std::chrono::milliseconds timeout)
{
    Outcome outcome;
    const auto refuse = [&](const QString &reason) {
        outcome.problem = notShown(file, reason);
        return outcome;
    };
    const QDeadlineTimer deadline(timeout);
    const QString seconds = QString::number(double(timeout.count()) / 1000.0);

    // The player still hands the sink a last frame while it is destroyed, so
    // everything the sink's handler uses is made before the player.
    QVideoFrame frame;
    bool seeked = false;
    QEventLoop loop;
    QVideoSink sink;
    QMediaPlayer player; // after the sink, so it lets go of the sink first
    player.setVideoOutput(&sink);

    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &shownFrame) {
        // The first frame after the seek is the one asked for; stopping sends more.
        if (seeked && !frame.isValid() && shownFrame.isValid()) {
            frame = shownFrame;
            loop.quit();
        }
    });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);

    player.setSource(QUrl::fromLocalFile(file));
    const auto failedOrSettled = [&] {
        return player.error() != QMediaPlayer::NoError || isSettled(player.mediaStatus());
    };
    if (!waitFor(loop, deadline, failedOrSettled))
        return refuse(QStringLiteral("it did not open within %1 seconds.").arg(seconds));
    if (player.error() != QMediaPlayer::NoError)
        return refuse(player.errorString());
    if (player.mediaStatus() == QMediaPlayer::InvalidMedia)
        return refuse(QStringLiteral("its format is not known."));
    if (!player.hasVideo())
        return refuse(QStringLiteral("it has no video track."));
    const qint64 durationMs = player.duration();
    if (durationMs <= 0)
        return refuse(QStringLiteral("it has no duration."));

    // Paused, the player shows the frame at the position it is sought to.
    seeked = true;
    player.setPosition(durationMs / 10);
    player.pause();
    const auto hasFrameOrError = [&] { return frame.isValid() || player.error() != QMediaPlayer::NoError; };
    if (!waitFor(loop, deadline, hasFrameOrError))
        return refuse(QStringLiteral("it showed no picture within %1 seconds.").arg(seconds));
    if (player.error() != QMediaPlayer::NoError)
        return refuse(player.errorString());
    player.stop();

    outcome.accepted = true;
    outcome.facts.durationMs = durationMs;
    outcome.facts.frame = frame.toImage();
    return outcome;
}

} // namespace

MultimediaVideoProbe::MultimediaVideoProbe(std::chrono::milliseconds timeout) : m_timeout(timeout) { }

bool MultimediaVideoProbe::probe(const QString &file, VideoFacts *facts, QString *problem)
{
    if (!CatalogRules::isReadableRegularFile(file, problem))
        return false;
    // Without Qt GUI, QVideoFrame::toImage() crashes in Qt 6.4.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qWarning("MultimediaVideoProbe needs a QGuiApplication.");
        *problem = notShown(file, QStringLiteral("this program cannot open videos."));
        return false;
    }
    // Qt 6.4's GStreamer player can deadlock inside setSource() (a race with
    // its own streaming thread), and a probe would then never return. So each
    // attempt has a thread of its own; one that has not answered well after
    // its own deadline is left behind, and a fresh player tries once more.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const auto outcome = runOrAbandon<Outcome>([file, timeout = m_timeout] { return probeHere(file, timeout); },
                                                   QDeadlineTimer(m_timeout + hangGrace));
        if (outcome) {
            if (outcome->accepted)
                *facts = outcome->facts;
            else
                *problem = outcome->problem;
            return outcome->accepted;
        }
        qCWarning(lcServices, "The player hung while opening %s (attempt %d of %d).", qUtf8Printable(file), attempt,
                  attempts);
    }
    *problem = notShown(file, QStringLiteral("the player stopped answering."));
    return false;
}
