#pragma once

#include "app/frame_span.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

// The one clock the decorative animations (scrolling titles, the "no video"
// animation) step on. They all move on the same tick, so the window is
// redrawn once per tick however many of them run, and the tick rate is
// bounded by a CPU budget: each frame's cost is measured, and the interval
// grows until frames take at most `cpuBudget` of one core. A frame's cost
// is the tick's work on the GUI thread (the animations' bindings and
// scripts) plus synchronising, rendering and presenting the frame; the
// idle wait between the two is left out. With a GPU a frame costs well
// under a millisecond and the clock ticks at the display's rate; on a
// software rasteriser a full-window frame costs over 10 ms and the
// animations step a few times a second instead of taking a whole core.
// The clock ticks only while an item subscribes.
class AnimationClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Milliseconds since the clock was made, as of the last tick.
    Q_PROPERTY(double time READ time NOTIFY ticked)
    Q_PROPERTY(int interval READ interval NOTIFY intervalChanged)

public:
    static constexpr double cpuBudget = 0.07;
    static constexpr int shortestInterval = 16;
    static constexpr int longestInterval = 250;

    static AnimationClock *create(QQmlEngine *, QJSEngine *);
    static AnimationClock &instance();

    double time() const { return m_time; }
    int interval() const { return m_timer.interval(); }

    // item moves on the clock until unsubscribed or destroyed.
    Q_INVOKABLE void subscribe(QQuickItem *item);
    Q_INVOKABLE void unsubscribe(QQuickItem *item);

    // The interval for frames costing frameCostMs each.
    static int intervalFor(double frameCostMs);

signals:
    // Before the clock moves: the work of a tick starts here.
    void aboutToTick();
    void ticked();
    void intervalChanged();

private:
    AnimationClock();
    void tick();
    void watch(QQuickWindow *window);
    void updateRunning();

    QSet<QQuickItem *> m_subscribers;
    QTimer m_timer;
    QElapsedTimer m_started; // also the time base of the frame costs
    double m_time = 0;
    QPointer<QQuickWindow> m_window;
    FrameSpan m_frameSpan;
    // Written on the render thread, read on this one.
    std::atomic<qint64> m_averageCostNs {0};
};
