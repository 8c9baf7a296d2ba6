/*
 * Drives the subscribed animations from one timer whose interval follows the measured frame cost.
 * Subscribing starts the timer and attaches the clock to the item's window, whose synchronising
 * and swap signals feed the frame measurement. Each measured frame updates a running average, and
 * tick() turns that average into the next interval before it moves the time and emits ticked().
 * One window is measured at a time: the last one passed to watch().
 */
#include "animation_clock.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Which items make the clock tick, for tracking down a window that keeps
// redrawing; off unless asked for.
Q_LOGGING_CATEGORY(lcAnimation, "quorvell.animation", QtWarningMsg)

QByteArray describe(const QQuickItem *item)
{
    return QByteArray(item->metaObject()->className()) + " \"" + item->objectName().toUtf8() + '"';
}

} // namespace

AnimationClock *AnimationClock::create(QQmlEngine *, QJSEngine *)
{
    AnimationClock *clock = &instance();
    // The clock is a function-local static, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(clock, QQmlEngine::CppOwnership);
    return clock;
}

AnimationClock &AnimationClock::instance()
{
    static AnimationClock clock;
    return clock;
}

AnimationClock::AnimationClock()
{
    m_started.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(shortestInterval);
    connect(&m_timer, &QTimer::timeout, this, &AnimationClock::tick);
}

int AnimationClock::intervalFor(double frameCostMs)
{
    // The cost may fill 7% of the interval: 10 ms gives 142 ms after truncation. A cost of 0.5 ms
    // would give about 7 ms and is raised to 16; 20 ms would give about 286 and is cut to 250.
    const double interval = frameCostMs / cpuBudget;
    return int(std::clamp(interval, double(shortestInterval), double(longestInterval)));
}

void AnimationClock::subscribe(QQuickItem *item)
{
    if (!item || m_subscribers.contains(item))
        return;
    m_subscribers.insert(item);
    qCDebug(lcAnimation, "subscribed: %s (%lld subscribers)", describe(item).constData(),
            qlonglong(m_subscribers.size()));
    // By the time destroyed() arrives the QQuickItem part is gone, so the pointer serves only as a
    // set key and is not passed to describe().
    connect(item, &QObject::destroyed, this, [this, item] {
        m_subscribers.remove(item);
        qCDebug(lcAnimation, "a subscriber was destroyed (%lld left)", qlonglong(m_subscribers.size()));
        updateRunning();
    });
    // An item not yet in a window passes null here, which watch() ignores; windowChanged attaches
    // the clock later.
    watch(item->window());
    connect(item, &QQuickItem::windowChanged, this, &AnimationClock::watch, Qt::UniqueConnection);
    updateRunning();
}

void AnimationClock::unsubscribe(QQuickItem *item)
{
    // An unknown or null item stops here, before describe() dereferences it.
    if (!m_subscribers.remove(item))
        return;
    qCDebug(lcAnimation, "unsubscribed: %s (%lld subscribers)", describe(item).constData(),
            qlonglong(m_subscribers.size()));
    disconnect(item, nullptr, this, nullptr);
    updateRunning();
}

void AnimationClock::updateRunning()
{
    if (m_subscribers.isEmpty()) {
        m_timer.stop();
        m_frameSpan.forgetWork();
        return;
    }
    // Only the first subscriber starts the timer and gets an immediate tick, whose ticked()
    // handlers run inside subscribe(). Later ones wait for the next shared tick.
    if (!m_timer.isActive()) {
        m_timer.start();
        tick(); // a newly shown animation takes its place at once
    }
}

void AnimationClock::watch(QQuickWindow *window)
{
    if (!window || window == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    // Another window's frames cost what they cost: measure them afresh,
    // from the display's rate.
    m_averageCostNs.store(0, std::memory_order_relaxed);
    if (m_timer.interval() != shortestInterval) {
        m_timer.setInterval(shortestInterval);
        emit intervalChanged();
    }
    // These signals can come from the render thread. A direct connection takes the time at the
    // moment of the signal; a queued one would add the GUI thread's delay to the measurement.
    connect(
            window, &QQuickWindow::beforeSynchronizing, this,
            [this] { m_frameSpan.syncStarted(m_started.nsecsElapsed()); }, Qt::DirectConnection);
    connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const std::optional<FrameSpan::Spans> spans = m_frameSpan.swapped(m_started.nsecsElapsed());
                if (!spans)
                    return;
                // The tick's own work and the frame's, not the waits between.
                const qint64 cost = spans->workNs + spans->renderNs;
                // Zero means no sample yet, so the first cost is taken whole. After that a frame
                // weighs one eighth: an average of 8 ms and a 16 ms frame give (56 + 16) / 8 = 9
                // ms.
                const qint64 average = m_averageCostNs.load(std::memory_order_relaxed);
                // A running average, so one slow frame does not halve the rate.
                m_averageCostNs.store(average == 0 ? cost : (average * 7 + cost) / 8, std::memory_order_relaxed);
            },
            Qt::DirectConnection);
}

void AnimationClock::tick()
{
    // Taken before aboutToTick(), so that its listeners' work counts towards the tick's cost.
    m_frameSpan.workStarted(m_started.nsecsElapsed());
    emit aboutToTick();
    const qint64 averageCostNs = m_averageCostNs.load(std::memory_order_relaxed);
    if (averageCostNs > 0) {
        const int wanted = intervalFor(double(averageCostNs) / 1e6);
        if (wanted != m_timer.interval()) {
            m_timer.setInterval(wanted);
            emit intervalChanged();
        }
    }
    // Read from the elapsed timer, not summed from intervals, so late ticks or a changed interval
    // do not slow the animations down.
    m_time = double(m_started.nsecsElapsed()) / 1e6;
    emit ticked(); // the subscribers' bindings and scripts run in here
    m_frameSpan.workFinished(m_started.nsecsElapsed());
}
