#include "platform/catalog/multimedia_video_probe.h"

#include "platform/catalog/catalog_rules.h"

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

} // namespace

MultimediaVideoProbe::MultimediaVideoProbe(std::chrono::milliseconds timeout) : m_timeout(timeout) { }

bool MultimediaVideoProbe::probe(const QString &file, VideoFacts *facts, QString *problem)
{
    if (!CatalogRules::isReadableRegularFile(file, problem))
        return false;
    const QString shown = QDir::toNativeSeparators(file);
    const auto refuse = [&](const QString &reason) {
        *problem = QStringLiteral("%1 is not a video the player can show: %2").arg(shown, reason);
        return false;
    };
    // Without Qt GUI, QVideoFrame::toImage() crashes in Qt 6.4.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qWarning("MultimediaVideoProbe needs a QGuiApplication.");
        return refuse(QStringLiteral("this program cannot open videos."));
    }
    const QDeadlineTimer deadline(m_timeout);
    const QString seconds = QString::number(double(m_timeout.count()) / 1000.0);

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

    facts->durationMs = durationMs;
    facts->frame = frame.toImage();
    return true;
}
