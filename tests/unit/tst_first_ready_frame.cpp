#include "first_ready_frame.h"

#include <QTest>

// Times are plain numbers here: FirstReadyFrame reads no clock itself.
class TestFirstReadyFrame : public QObject {
    Q_OBJECT

private slots:
    void theFrameSynchronisedAfterReadyCountsFromTheAction()
    {
        FirstReadyFrame frame;
        frame.start(1000);
        // Frames before the screen was ready do not count.
        frame.syncStarted();
        QCOMPARE(frame.swapped(1100), std::nullopt);
        frame.ready();
        frame.syncStarted();
        QCOMPARE(frame.swapped(1250), std::optional<std::int64_t>(250));
        // Once only.
        frame.ready();
        frame.syncStarted();
        QCOMPARE(frame.swapped(1300), std::nullopt);
    }

    void aSwapOfTheFrameBeforeDoesNotCount()
    {
        // The render thread still swaps the previous frame when the GUI
        // thread finds the screen ready for the next one.
        FirstReadyFrame frame;
        frame.start(0);
        frame.ready();
        QCOMPARE(frame.swapped(40), std::nullopt);
        frame.syncStarted();
        QCOMPARE(frame.swapped(70), std::optional<std::int64_t>(70));
    }

    void nothingCountsBeforeTheActionAndStartingAgainResets()
    {
        FirstReadyFrame frame;
        frame.ready();
        frame.syncStarted();
        QCOMPARE(frame.swapped(10), std::nullopt);

        frame.start(100);
        frame.ready();
        frame.syncStarted();
        QCOMPARE(frame.swapped(130), std::optional<std::int64_t>(30));
        // A second timed step.
        frame.start(500);
        frame.ready();
        frame.syncStarted();
        QCOMPARE(frame.swapped(520), std::optional<std::int64_t>(20));
    }
};

QTEST_APPLESS_MAIN(TestFirstReadyFrame)
#include "tst_first_ready_frame.moc"
