#pragma once

#include "app/frame_span.h"

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

// Watches the frames a window shows, for the benchmarks.
//
// With the "quorvell.frames" log category enabled (it is off by default), it
// logs the first frame the window shows and the first frame after each
// mark() as "first frame of WHAT at T ms", T on the monotonic clock
// (std::chrono::steady_clock), so a benchmark in another process can time
// the start-up. While recording, it also keeps how long each frame took to
// make and when it was shown; a frame's making counts from the GUI work that
// asked for it when workStarted() is called for that work (see FrameSpan).
// Nothing is connected, and nothing costs, until a window is attached.
class FrameProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Clock = std::chrono::steady_clock;

    struct Frame {
        std::int64_t shownAtNs = 0; // on Clock
        std::int64_t costNs = 0;    // from the work that asked for it to the swap
        std::int64_t renderNs = 0;  // synchronising, rendering and presenting alone
    };

    static FrameProbe *create(QQmlEngine *, QJSEngine *);
    static FrameProbe &instance();
    static std::int64_t nowNs();

    // Attaches to window when the log category is enabled; returns whether it did.
    bool attachIfLogging(QQuickWindow *window);
    void attach(QQuickWindow *window);

    // The next frame shown is logged as the first frame of what; what may
    // be a page's address, of which only the file's base name is logged.
    Q_INVOKABLE void mark(const QString &what);

    // GUI thread: work for the next frame begins now.
    void workStarted();

    void startRecording();
    QList<Frame> stopRecording();

private:
    FrameProbe() = default;
    void frameStarted();
    void frameShown();

    QPointer<QQuickWindow> m_window;
    QMutex m_mutex; // frames are made on the render thread
    bool m_logging = false;
    bool m_firstShown = false;
    QString m_pendingMark;
    bool m_recording = false;
    FrameSpan m_span;
    QList<Frame> m_frames;
};
