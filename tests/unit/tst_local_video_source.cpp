/*
 * Checks which way LocalVideoSource::open() takes for a given address by looking at the player
 * afterwards. Each test calls open(), lets opened() wait until loading has ended, and then counts
 * the QFile children of the player: one for a video that was opened, none for an address that was
 * not.
 */
#include "platform/media/local_video_source.h"

#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QUrl media(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral(QUORVELL_FIXTURES_DIR "/media/") + QString::fromLatin1(name));
}

// Waits for either a loaded video or an error, so a failure ends the wait at once instead of after
// ten seconds. The check after the wait then turns an error into false.
bool opened(const QMediaPlayer &player)
{
    return QTest::qWaitFor(
                   [&] {
                       return player.mediaStatus() == QMediaPlayer::LoadedMedia
                               || player.error() != QMediaPlayer::NoError;
                   },
                   10000)
            && player.error() == QMediaPlayer::NoError;
}

} // namespace

// A local video reaches the player through a file device of the player's
// own; anything else goes to the player as an address, which reports it.
class TestLocalVideoSource : public QObject {
    Q_OBJECT

private slots:
    void aVideoIsReadThroughOneDeviceAtATime()
    {
        QMediaPlayer player;
        LocalVideoSource::open(&player, media("clip-320x180.webm"));
        QVERIFY(opened(player));
        QCOMPARE(player.source(), media("clip-320x180.webm"));
        const QList<QFile *> first = player.findChildren<QFile *>();
        QCOMPARE(first.size(), 1);
        QVERIFY(first.first()->isOpen());

        // The next video replaces the device, and the first one is closed.
        LocalVideoSource::open(&player, media("clip-with-sound-240x320.webm"));
        QVERIFY(opened(player));
        QVERIFY(player.hasAudio());
        const QList<QFile *> second = player.findChildren<QFile *>();
        QCOMPARE(second.size(), 1);
        // Only the addresses are compared. The first device is no longer a child of the player, so
        // its old pointer must not be followed.
        QVERIFY(second.first() != first.first());
    }

    void whatCannotBeOpenedIsReportedByThePlayer_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("missing file") << QUrl::fromLocalFile(QStringLiteral("/nonexistent/video.webm"));
        QTest::newRow("folder") << QUrl::fromLocalFile(QStringLiteral(QUORVELL_FIXTURES_DIR));
        QTest::newRow("not a local file") << QUrl(QStringLiteral("qrc:/nothing/video.webm"));
    }

    void whatCannotBeOpenedIsReportedByThePlayer()
    {
        QFETCH(QUrl, source);
        QMediaPlayer player;
        LocalVideoSource::open(&player, source);
        QVERIFY(!opened(player));
        // The player keeps the address even though opening failed, and no device is left behind on
        // it.
        QCOMPARE(player.source(), source);
        QVERIFY(player.findChildren<QFile *>().isEmpty());
    }
};

QTEST_MAIN(TestLocalVideoSource)
#include "tst_local_video_source.moc"
