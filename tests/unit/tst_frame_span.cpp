#include "app/frame_span.h"

#include <QTest>

// Times are plain numbers here: FrameSpan reads no clock itself.
class TestFrameSpan : public QObject {
    Q_OBJECT

private slots:
    void aFrameCountsFromTheWorkThatAskedForIt()
    {
        FrameSpan span;
        span.workStarted(100);
        span.workFinished(130);
        span.syncStarted(150);
        const std::optional<FrameSpan::Spans> frame = span.swapped(160);
        QVERIFY(frame);
        QCOMPARE(frame->totalNs, 60);  // tick to swap, the wait included
        QCOMPARE(frame->renderNs, 10); // sync to swap
        QCOMPARE(frame->workNs, 30);   // the tick's own work

        // The next frame, with no work of its own, counts from its sync.
        span.syncStarted(200);
        const std::optional<FrameSpan::Spans> next = span.swapped(205);
        QVERIFY(next);
        QCOMPARE(next->totalNs, 5);
        QCOMPARE(next->workNs, 0);
    }

    void workDuringARenderBelongsToTheNextFrame()
    {
        FrameSpan span;
        span.syncStarted(100);
        span.workStarted(110); // the GUI thread ticks while the render thread draws
        const std::optional<FrameSpan::Spans> drawing = span.swapped(120);
        QVERIFY(drawing);
        QCOMPARE(drawing->totalNs, 20);

        span.syncStarted(130);
        const std::optional<FrameSpan::Spans> next = span.swapped(140);
        QVERIFY(next);
        QCOMPARE(next->totalNs, 30);
    }

    void forgottenOrReplacedWorkDoesNotStretchAFrame()
    {
        FrameSpan span;
        span.workStarted(100); // a tick that changed nothing on screen
        span.workStarted(300);
        span.syncStarted(310);
        QCOMPARE(span.swapped(320)->totalNs, 20);

        span.workStarted(400);
        span.forgetWork(); // the clock stopped
        span.syncStarted(900);
        QCOMPARE(span.swapped(910)->totalNs, 10);
    }

    void aSwapWithoutItsSyncIsNotAFrame()
    {
        FrameSpan span;
        QVERIFY(!span.swapped(100));
        span.syncStarted(200);
        QVERIFY(span.swapped(210));
        QVERIFY(!span.swapped(220)); // one sync, one frame
    }
};

QTEST_APPLESS_MAIN(TestFrameSpan)
#include "tst_frame_span.moc"
