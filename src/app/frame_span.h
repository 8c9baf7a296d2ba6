#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

// The spans of one frame of a window, across the GUI and render threads.
// A frame asked for by GUI work (an animation tick, when told of it) counts
// from the start of that work; any other from the start of synchronisation.
// Synchronisation alone would miss what the GUI thread spends on the tick's
// bindings and scripts before the scene graph sees a change.
// Times are nanoseconds on whatever clock the caller reads.
class FrameSpan {
public:
    struct Spans {
        std::int64_t totalNs = 0;  // from the work's start (or the sync's) to the swap, waits included
        std::int64_t renderNs = 0; // synchronising, rendering and presenting
        std::int64_t workNs = 0;   // the GUI work itself, when its end was told
    };

    // GUI thread: work that will show in the next frame starts, or ends, at
    // ns. A later start replaces an earlier one whose work changed nothing.
    void workStarted(std::int64_t ns)
    {
        m_workNs.store(0, std::memory_order_relaxed);
        m_workStartNs.store(ns, std::memory_order_relaxed);
    }
    void workFinished(std::int64_t ns)
    {
        const std::int64_t start = m_workStartNs.load(std::memory_order_relaxed);
        if (start > 0)
            m_workNs.store(ns - start, std::memory_order_relaxed);
    }
    // For when no more work is coming: a stale start would stretch the next frame.
    void forgetWork() { workStarted(0); }

    // Render thread, on QQuickWindow::beforeSynchronizing. The GUI thread
    // waits while the scene is synchronised, so no work starts meanwhile.
    void syncStarted(std::int64_t ns)
    {
        const std::int64_t work = m_workStartNs.exchange(0, std::memory_order_relaxed);
        m_frameWorkNs.store(m_workNs.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
        m_startNs.store(work > 0 && work <= ns ? work : ns, std::memory_order_relaxed);
        m_syncNs.store(ns, std::memory_order_relaxed);
    }

    // Render thread, on QQuickWindow::frameSwapped: the frame's spans, or
    // nothing for a swap whose synchronisation was not seen.
    std::optional<Spans> swapped(std::int64_t ns)
    {
        const std::int64_t start = m_startNs.exchange(0, std::memory_order_relaxed);
        const std::int64_t sync = m_syncNs.exchange(0, std::memory_order_relaxed);
        if (start <= 0 || sync <= 0)
            return std::nullopt;
        return Spans {ns - start, ns - sync, m_frameWorkNs.load(std::memory_order_relaxed)};
    }

private:
    std::atomic<std::int64_t> m_workStartNs {0};
    std::atomic<std::int64_t> m_workNs {0};
    std::atomic<std::int64_t> m_frameWorkNs {0};
    std::atomic<std::int64_t> m_startNs {0};
    std::atomic<std::int64_t> m_syncNs {0};
};
