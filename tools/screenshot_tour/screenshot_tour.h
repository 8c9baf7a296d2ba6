#pragma once

#include <QDir>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QQmlEngine;
class QQuickWindow;

// One stop of the tour: a script run on the root view, a wait for the screen
// to settle, then a picture of the window.
struct TourStep
{
    QString fileName;
    QString script; // evaluated with the root window as scope; may be empty
    int settleMs = 800;
};

// Walks the running app through its screens and saves one PNG per step.
class ScreenshotTour : public QObject
{
    Q_OBJECT

public:
    ScreenshotTour(QQmlEngine &engine, QQuickWindow &window, QList<TourStep> steps, const QDir &outDir);

    void start();

signals:
    void finished(bool ok);

private:
    void runStep();
    void captureStep();

    QQmlEngine &m_engine;
    QPointer<QQuickWindow> m_window;
    QList<TourStep> m_steps;
    QDir m_outDir;
    qsizetype m_next = 0;
    bool m_ok = true;
};
