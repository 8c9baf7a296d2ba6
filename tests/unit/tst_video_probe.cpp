/*
 * Runs MultimediaVideoProbe on fixture clips and on files that are empty, missing or not video. A
 * successful probe() has to fill in the duration and a frame; a refused one has to explain itself
 * in the problem text and leave the frame null. Further tests check which moment the frame comes
 * from, that probing works on a pool thread, and that a very short deadline ends it.
 */
#include "platform/catalog/multimedia_video_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

using namespace std::chrono_literals;

namespace {

QString media(const char *name)
{
    return QStringLiteral(QUORVELL_FIXTURES_DIR "/media/") + QString::fromLatin1(name);
}

// Where the bright pixels of a picture are, on average.
QPointF brightCentre(const QImage &picture)
{
    // One byte per pixel lets the loop compare brightness directly. Bright pixels at columns 10
    // and 12 of row 5, for example, average to (11, 5).
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    double x = 0, y = 0;
    qint64 count = 0;
    for (int row = 0; row < grey.height(); ++row) {
        // Rows are fetched one by one because QImage may pad the end of each line.
        const uchar *line = grey.constScanLine(row);
        for (int column = 0; column < grey.width(); ++column) {
            if (line[column] > 128) {
                x += column;
                y += row;
                ++count;
            }
        }
    }
    // With no bright pixel there is nothing to divide by; the point returned lies outside the
    // picture, far from any position a test expects.
    return count ? QPointF(x / count, y / count) : QPointF(-1, -1);
}

} // namespace

class TestVideoProbe : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Opening for writing is enough to create the zero-byte file that a refusal row names
        // later. The file "gone.webm" is deliberately not created.
        QFile empty(m_dir.filePath(QStringLiteral("empty.webm")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }

    void acceptsWhatThePlayerCanShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QSize>("frameSize");

        QTest::newRow("video only") << media("clip-320x180.webm") << qint64(1500) << QSize(320, 180);
        QTest::newRow("video with sound, portrait")
                << media("clip-with-sound-240x320.webm") << qint64(1625) << QSize(240, 320);
    }

    void acceptsWhatThePlayerCanShow()
    {
        QFETCH(QString, file);
        QFETCH(qint64, durationMs);
        // Only the ratio of this size is compared, by cross-multiplying in 64 bits: a 640x360
        // frame would pass for 320x180, since 640 * 180 and 360 * 320 both give 115200.
        QFETCH(QSize, frameSize);

        MultimediaVideoProbe probe;
        VideoFacts facts;
        QString problem;
        QVERIFY2(probe.probe(file, &facts, &problem), qPrintable(problem));
        // The tolerance is smaller than the 125 ms between the two clips, so the duration of one
        // cannot pass for that of the other.
        QVERIFY2(qAbs(facts.durationMs - durationMs) <= 100, qPrintable(QString::number(facts.durationMs)));
        QVERIFY(!facts.frame.isNull());
        // A player may scale the picture, never change its proportions.
        QCOMPARE(qint64(facts.frame.width()) * frameSize.height(), qint64(facts.frame.height()) * frameSize.width());
    }

    void refusesWhatThePlayerCannotShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");

        const QString notShown = QStringLiteral(" is not a video the player can show: ");
        QTest::newRow("sound only") << media("sound-only.ogg") << notShown + QStringLiteral("it has no video track.");
        // The player's own words (GStreamer's, here) give the reason.
        QTest::newRow("text named .mp4") << media("not-a-video.mp4")
                                         << notShown + QStringLiteral("Could not determine type of stream.");
        QTest::newRow("empty file") << m_dir.filePath(QStringLiteral("empty.webm"))
                                    << notShown + QStringLiteral("Stream contains no data.");
        // This row and the next leave out the common prefix, because the path itself is the
        // subject of their message.
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("gone.webm")) << u" does not exist."_qs;
        QTest::newRow("folder") << m_dir.path() << u" is not a regular file."_qs;
    }

    void refusesWhatThePlayerCannotShow()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);

        MultimediaVideoProbe probe;
        VideoFacts facts;
        QString problem;
        QVERIFY(!probe.probe(file, &facts, &problem));
        // The whole message is compared, path included, so the probe must write the path with
        // native separators.
        QCOMPARE(problem, QDir::toNativeSeparators(file) + reason);
        QVERIFY(facts.frame.isNull());
    }

    // In the clip a ball leaves the centre for the lower right corner: at a
    // tenth of its length it is a little off the centre, at half far off.
    void takesTheFrameFromATenthIn()
    {
        MultimediaVideoProbe probe;
        VideoFacts facts;
        QString problem;
        QVERIFY2(probe.probe(media("clip-320x180.webm"), &facts, &problem), qPrintable(problem));
        // Scaling to the clip's own size makes the position comparable whatever size the probe
        // returned.
        const QPointF ball = brightCentre(facts.frame.scaled(320, 180));
        // The expected point is 17 right of and 12 below the centre (160, 90), about 21 pixels
        // away. A radius of 8 therefore rejects a frame taken while the ball is still at the
        // centre.
        QVERIFY2(QLineF(ball, QPointF(177, 102)).length() < 8,
                 qPrintable(QStringLiteral("ball at %1, %2").arg(ball.x()).arg(ball.y())));
    }

    void worksOnAWorkerThread()
    {
        MultimediaVideoProbe probe;
        QString problem;
        VideoFacts facts;
        // Capturing locals by reference works because result() blocks until the worker is done.
        // The probe is created on this thread but used on another.
        const bool accepted = QtConcurrent::run([&] {
                                  return probe.probe(media("clip-with-sound-240x320.webm"), &facts, &problem);
                              }).result();
        QVERIFY2(accepted, qPrintable(problem));
        QVERIFY(facts.durationMs > 0);
        QVERIFY(!facts.frame.isNull());
    }

    void givesUpAtItsDeadline()
    {
        // One millisecond is meant to run out before the clip opens; the message gives it in
        // seconds, as 0.001.
        MultimediaVideoProbe probe(1ms);
        VideoFacts facts;
        QString problem;
        QVERIFY(!probe.probe(media("clip-320x180.webm"), &facts, &problem));
        QVERIFY2(problem.contains(u"did not open within 0.001 seconds"_qs), qPrintable(problem));
    }
};

QTEST_MAIN(TestVideoProbe)
#include "tst_video_probe.moc"
