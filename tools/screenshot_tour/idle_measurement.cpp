/*
 * Measures what a window costs over a fixed number of seconds: the CPU time of the process and the
 * cost of the frames shown. The start method takes the baselines and sets a timer; when that fires
 * in the event loop, report works out the differences, prints them as one line of JSON on standard
 * output and emits finished.
 */
#include "idle_measurement.h"

#include "app/frame_probe.h"
#include "view/animation_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// CPU time of the whole process, all threads (render thread included).
double processCpuSeconds()
{
#if defined(Q_OS_UNIX)
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // 2 s and 500000000 ns give 2.5.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
#else
    // The benchmarks run on Linux; elsewhere this is the C library's figure.
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

} // namespace

IdleMeasurement::IdleMeasurement(QQuickWindow &window, QString screen, int seconds)
    : m_window(&window), m_screen(std::move(screen)), m_seconds(seconds)
{
}

void IdleMeasurement::start()
{
    FrameProbe &probe = FrameProbe::instance();
    probe.attach(m_window);
    // A tick's bindings and scripts count in the frame it asks for.
    connect(&AnimationClock::instance(), &AnimationClock::aboutToTick, this, [&probe] { probe.workStarted(); });
    probe.startRecording();
    m_cpuStartSeconds = processCpuSeconds();
    // Also the zero point of frameShownAtMs in the report.
    m_wallStartNs = FrameProbe::nowNs();
    QTimer::singleShot(m_seconds * 1000, this, &IdleMeasurement::report);
}

void IdleMeasurement::report()
{
    // Read before the frames are collected and turned into JSON, so that this work is not counted.
    const double cpuSeconds = processCpuSeconds() - m_cpuStartSeconds;
    const double wallSeconds = double(FrameProbe::nowNs() - m_wallStartNs) / 1e9;
    const QList<FrameProbe::Frame> frames = FrameProbe::instance().stopRecording();
    QJsonArray costs;
    QJsonArray renderSpans;
    QJsonArray shownAt;
    for (const FrameProbe::Frame &frame : frames) {
        // Nanoseconds to milliseconds; the three arrays stay parallel, one entry per frame in
        // each.
        costs.append(double(frame.costNs) / 1e6);
        renderSpans.append(double(frame.renderNs) / 1e6);
        shownAt.append(double(frame.shownAtNs - m_wallStartNs) / 1e6);
    }
    const QJsonObject result {
            {u"screen"_qs, m_screen},    {u"cpuSeconds"_qs, cpuSeconds},     {u"wallSeconds"_qs, wallSeconds},
            {u"frameCostsMs"_qs, costs}, {u"frameRenderMs"_qs, renderSpans}, {u"frameShownAtMs"_qs, shownAt},
    };
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    // Flushed before finished is emitted, so the line is out even if a receiver ends the process.
    std::fflush(stdout);
    emit finished(bool(m_window));
}
