#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

// Times an action to the first frame that shows what it led to, across the
// GUI and render threads. The GUI thread tells, just before a frame is
// synchronised (QQuickWindow::afterAnimating, after the items are laid
// out), that the screen is ready; the frame synchronised next is the one
// that shows it. A swap of an earlier frame, which the render thread may
// still be finishing meanwhile, does not count.
// Times are nanoseconds on whatever clock the caller reads.
class FirstReadyFrame {
public:
    // GUI thread: the action happens at ns; the span starts there.
    void start(std::int64_t ns)
    {
        m_startNs.store(ns, std::memory_order_relaxed);
        m_state.store(Started, std::memory_order_release);
    }
    // GUI thread, before a frame is synchronised: the screen shows what was
    // waited for. Only the first time counts.
    void ready() { advance(Started, Ready); }
    // Render thread, on QQuickWindow::beforeSynchronizing.
    void syncStarted() { advance(Ready, Synchronised); }
    // Render thread, on QQuickWindow::frameSwapped: the span from the action
    // to this swap when it shows the ready screen, once.
    std::optional<std::int64_t> swapped(std::int64_t ns)
    {
        if (!advance(Synchronised, Shown))
            return std::nullopt;
        return ns - m_startNs.load(std::memory_order_relaxed);
    }

private:
    enum State { Idle, Started, Ready, Synchronised, Shown };

    bool advance(State from, State to)
    {
        State expected = from;
        return m_state.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
    }

    std::atomic<State> m_state {Idle};
    std::atomic<std::int64_t> m_startNs {0};
};
