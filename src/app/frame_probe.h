#pragma once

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
// make (synchronising, rendering and presenting it) and when it was shown.
// Nothing is connected, and nothing costs, until a window is attached.
class FrameProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Clock = std::chrono::steady_clock;

    struct Frame {
        std::int64_t shownAtNs = 0; // on Clock
        std::int64_t costNs = 0;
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
    std::int64_t m_frameStartNs = 0;
    QList<Frame> m_frames;
};
