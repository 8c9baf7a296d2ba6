#pragma once

#include <QDir>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// What a tour step does to the running app before its picture is taken.
using TourAction = std::function<void(QQmlEngine &, QQuickWindow &)>;

// One stop of the tour: a wait until the app is ready for it (when asked
// for), an action, a wait for the screen to settle, then a picture of the
// window (none when fileName is empty).
struct TourStep {
    QString fileName;
    TourAction action; // may be empty
    int settleMs = 800;
    // JavaScript, the root window in scope, that must be true before the
    // action; empty for no wait. The tour fails after readyTimeoutMs.
    QString readyWhen;
};

// Actions that work the app the way a person does, or through the root view.
namespace Tour {
TourAction resize(int width, int height);
TourAction click(const QString &objectName);
// Presses, and releases a second later (the step must settle longer).
TourAction longPress(const QString &objectName);
TourAction type(const QString &objectName, const QString &text);
TourAction key(Qt::Key key);
// Evaluates JavaScript with the root window as scope (its ids, such as
// navigator, are in reach).
TourAction evaluate(const QString &script);
TourAction all(QList<TourAction> actions);

// The first visible item of that name, searched depth-first from the root.
QQuickItem *findItem(QQuickWindow &window, const QString &objectName);
} // namespace Tour

// Walks the running app through its screens and saves one PNG per step.
class ScreenshotTour : public QObject {
    Q_OBJECT

public:
    ScreenshotTour(QQmlEngine &engine, QQuickWindow &window, QList<TourStep> steps, const QDir &outDir);

    void start();

    static constexpr int readyTimeoutMs = 20000;

signals:
    void finished(bool ok);

private:
    void runStep();
    void captureStep();
    bool holds(const QString &condition);

    QQmlEngine &m_engine;
    QPointer<QQuickWindow> m_window;
    QList<TourStep> m_steps;
    QDir m_outDir;
    qsizetype m_next = 0;
    int m_waitedMs = 0;
    bool m_ok = true;
};
