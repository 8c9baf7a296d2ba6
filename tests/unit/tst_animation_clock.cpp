/*
 * Checks how the shared animation clock derives its tick interval from the cost of a frame, and
 * that it ticks only while an item is subscribed. The first tests call the pure calculation and
 * count ticks without a window. The last one closes the loop with a real window: a tick asks for
 * an update, the window draws, and the measured cost feeds back into the interval. The clock is
 * one instance for the whole process, so a test has to end with its items unsubscribed or
 * destroyed.
 */
#include "view/animation_clock.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

class TestAnimationClock : public QObject {
    Q_OBJECT

private slots:
    void intervalKeepsFramesWithinTheBudget_data()
    {
        QTest::addColumn<double>("frameCostMs");
        QTest::addColumn<int>("interval");
        QTest::newRow("GPU frame: display rate") << 0.5 << 16;
        QTest::newRow("at the display rate's edge") << 1.12 << 16;
        // The expected values fit a frame taking about 7 % of the interval, fraction dropped: 2 /
        // 0.07 gives 28 and 10 / 0.07 gives 142. 1.12 / 0.07 is just 16, the shortest interval,
        // and 100 ms would give over 1400 but stops at 250.
        QTest::newRow("2 ms frame") << 2.0 << 28;
        QTest::newRow("software rasteriser") << 10.0 << 142;
        QTest::newRow("very slow frame: capped") << 100.0 << 250;
    }

    void intervalKeepsFramesWithinTheBudget()
    {
        QFETCH(double, frameCostMs);
        QFETCH(int, interval);
        QCOMPARE(AnimationClock::intervalFor(frameCostMs), interval);
    }

    void ticksOnlyWhileSomethingSubscribes()
    {
        AnimationClock &clock = AnimationClock::instance();
        QSignalSpy ticks(&clock, &AnimationClock::ticked);
        QTest::qWait(100);
        QCOMPARE(ticks.count(), 0);

        auto first = std::make_unique<QQuickItem>();
        auto second = std::make_unique<QQuickItem>();
        clock.subscribe(first.get());
        clock.subscribe(second.get());
        QTRY_VERIFY(ticks.count() >= 3);
        const double time = clock.time();
        QTRY_VERIFY(clock.time() > time);

        clock.unsubscribe(first.get());
        const qsizetype afterOne = ticks.count();
        QTRY_VERIFY(ticks.count() > afterOne); // the second still holds it

        second.reset(); // a destroyed item lets go by itself
        // Cleared after the item is gone, so that only ticks from then on count.
        ticks.clear();
        QTest::qWait(100);
        QCOMPARE(ticks.count(), 0);
    }

    // What a frame costs the clock: the tick's work and the frame's making
    // slow it down, an idle wait before the frame is made does not.
    void frameCostSetsTheRate_data()
    {
        QTest::addColumn<int>("tickWorkMs");
        QTest::addColumn<int>("renderMs");
        QTest::addColumn<int>("frameDelayMs");
        QTest::addColumn<bool>("slowed");
        QTest::newRow("cheap frame made late") << 0 << 0 << 40 << false;
        QTest::newRow("slow render") << 0 << 20 << 0 << true;
        QTest::newRow("slow bindings on the tick") << 20 << 0 << 0 << true;
    }

    void frameCostSetsTheRate()
    {
        QFETCH(int, tickWorkMs);
        QFETCH(int, renderMs);
        QFETCH(int, frameDelayMs);
        QFETCH(bool, slowed);

        QQuickWindow window;
        window.resize(200, 100);
        QQuickItem item(window.contentItem());
        // A direct connection sleeps in the thread that emits the signal, which may be a render
        // thread. A queued one would move the sleep out of the frame's making.
        connect(
                &window, &QQuickWindow::beforeRendering, &window, [renderMs] { QThread::msleep(renderMs); },
                Qt::DirectConnection);
        // Atomic because the direct connection below may count on the render thread while the test
        // reads here.
        std::atomic<int> frames = 0;
        connect(
                &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; }, Qt::DirectConnection);
        AnimationClock &clock = AnimationClock::instance();
        QObject ticking; // its connection ends with the test
        // The lambda refers to locals while the clock outlives them. The receiver is declared
        // after the window, so the connection is gone before the window is.
        connect(&clock, &AnimationClock::ticked, &ticking, [&] {
            QThread::msleep(tickWorkMs);
            if (frameDelayMs > 0)
                QTimer::singleShot(frameDelayMs, &window, &QQuickWindow::update);
            else
                window.update();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        clock.subscribe(&item);
        if (slowed) {
            // 20 ms of work calls for about 285 ms between ticks, beyond the cap, so the interval
            // has to climb to the longest one.
            QTRY_COMPARE_WITH_TIMEOUT(clock.interval(), AnimationClock::longestInterval, 10000);
        } else {
            // Enough frames for the running average to forget earlier ones.
            QTRY_VERIFY_WITH_TIMEOUT(frames >= 30, 20000);
            // Were the 40 ms wait counted as cost, the interval would near the capped 250 ms.
            // Staying below half of that, 125 ms, shows it is not.
            QCOMPARE_LT(clock.interval(), AnimationClock::intervalFor(frameDelayMs) / 2);
        }
        clock.unsubscribe(&item);
    }
};

QTEST_MAIN(TestAnimationClock)
#include "tst_animation_clock.moc"
