/*
 * Turns a window's synchronising and swap signals into frame timings, which go to the log, to a
 * recorded list or to both. The signal handlers run on the render thread while the other calls
 * come from elsewhere, so the pending mark and the frame list are guarded by the mutex, and the
 * span keeps its times in atomics.
 */
#include "app/frame_probe.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcFrames, "quorvell.frames", QtWarningMsg)

FrameProbe *FrameProbe::create(QQmlEngine *, QJSEngine *)
{
    FrameProbe *probe = &instance();
    // The probe is a static object, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(probe, QQmlEngine::CppOwnership);
    return probe;
}

FrameProbe &FrameProbe::instance()
{
    static FrameProbe probe;
    return probe;
}

std::int64_t FrameProbe::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

bool FrameProbe::attachIfLogging(QQuickWindow *window)
{
    if (!lcFrames().isDebugEnabled())
        return false;
    m_logging = true;
    attach(window);
    return true;
}

void FrameProbe::attach(QQuickWindow *window)
{
    if (!window || m_window == window)
        return;
    // Otherwise the former window's frames would still reach the shared span.
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    // Direct: these come from the render thread, where the frame is made.
    connect(window, &QQuickWindow::beforeSynchronizing, this, &FrameProbe::frameStarted, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &FrameProbe::frameShown, Qt::DirectConnection);
}

void FrameProbe::mark(const QString &what)
{
    if (!m_logging)
        return;
    // A second mark before the next frame replaces the first.
    QMutexLocker lock(&m_mutex);
    m_pendingMark = QFileInfo(what).completeBaseName();
}

void FrameProbe::workStarted()
{
    m_span.workStarted(nowNs());
}

void FrameProbe::startRecording()
{
    QMutexLocker lock(&m_mutex);
    m_frames.clear();
    m_recording = true;
}

QList<FrameProbe::Frame> FrameProbe::stopRecording()
{
    QMutexLocker lock(&m_mutex);
    m_recording = false;
    return std::exchange(m_frames, {});
}

void FrameProbe::frameStarted()
{
    m_span.syncStarted(nowNs());
}

void FrameProbe::frameShown()
{
    const std::int64_t shownNs = nowNs();
    // Taken for every swap, even when not recording, because this also clears the span's start
    // times for the next frame.
    const std::optional<FrameSpan::Spans> spans = m_span.swapped(shownNs);
    QString logged;
    {
        QMutexLocker lock(&m_mutex);
        if (m_recording && spans)
            m_frames.append({shownNs, spans->totalNs, spans->renderNs});
        // The window's first frame goes first; a mark already pending then stays for the following
        // frame.
        if (m_logging && !m_firstShown) {
            m_firstShown = true;
            logged = u"window"_qs;
        } else if (!m_pendingMark.isEmpty()) {
            logged = std::exchange(m_pendingMark, {});
        }
    }
    // Logged after the lock is released, so writing the message never holds up a thread waiting
    // for the mutex.
    if (!logged.isEmpty())
        qCDebug(lcFrames, "first frame of %s at %.3f ms", qUtf8Printable(logged), shownNs / 1e6);
}
