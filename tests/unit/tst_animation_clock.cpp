#include "view/animation_clock.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

class TestAnimationClock : public QObject {
    Q_OBJECT

private slots:
    void intervalKeepsFramesWithinTheBudget_data()
    {
        QTest::addColumn<double>("frameCostMs");
        QTest::addColumn<int>("interval");
        QTest::newRow("GPU frame: display rate") << 0.5 << 16;
        QTest::newRow("at the display rate's edge") << 1.12 << 16;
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
        ticks.clear();
        QTest::qWait(100);
        QCOMPARE(ticks.count(), 0);
    }

    void slowFramesSlowTheClockDown()
    {
        QQuickWindow window;
        window.resize(200, 100);
        QQuickItem item(window.contentItem());
        // Every frame of this window takes at least 20 ms to make.
        connect(
                &window, &QQuickWindow::beforeRendering, &window, [] { QThread::msleep(20); }, Qt::DirectConnection);
        AnimationClock &clock = AnimationClock::instance();
        connect(&clock, &AnimationClock::ticked, &window, &QQuickWindow::update);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        clock.subscribe(&item);
        QTRY_COMPARE_WITH_TIMEOUT(clock.interval(), AnimationClock::longestInterval, 10000);
        clock.unsubscribe(&item);
    }
};

QTEST_MAIN(TestAnimationClock)
#include "tst_animation_clock.moc"
