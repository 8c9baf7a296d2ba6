#include "screenshot_tour.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTimer>

ScreenshotTour::ScreenshotTour(QQmlEngine &engine, QQuickWindow &window, QList<TourStep> steps,
                               const QDir &outDir)
    : m_engine(engine), m_window(&window), m_steps(std::move(steps)), m_outDir(outDir)
{
}

void ScreenshotTour::start()
{
    runStep();
}

void ScreenshotTour::runStep()
{
    if (m_next >= m_steps.size() || !m_window) {
        emit finished(m_ok && m_window);
        return;
    }
    const TourStep &step = m_steps.at(m_next);
    if (!step.script.isEmpty()) {
        QQmlExpression expression(m_engine.rootContext(), m_window, step.script);
        expression.evaluate();
        if (expression.hasError()) {
            qWarning("Tour step %s failed: %s", qUtf8Printable(step.fileName),
                     qUtf8Printable(expression.error().toString()));
            m_ok = false;
        }
    }
    QTimer::singleShot(step.settleMs, this, &ScreenshotTour::captureStep);
}

void ScreenshotTour::captureStep()
{
    if (!m_window) {
        emit finished(false);
        return;
    }
    const TourStep &step = m_steps.at(m_next++);
    const QString path = m_outDir.filePath(step.fileName);
    if (m_window->grabWindow().save(path))
        qInfo("Saved %s", qUtf8Printable(path));
    else {
        qWarning("Could not save %s", qUtf8Printable(path));
        m_ok = false;
    }
    runStep();
}
