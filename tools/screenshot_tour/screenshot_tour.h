#pragma once

#include "first_ready_frame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// What a tour step does to the running app. Returns false when it could not
// do it (a control it needs is not on the screen, a script failed): the
// tour then fails.
using TourAction = std::function<bool(QQmlEngine &, QQuickWindow &)>;

// When the app is ready for the picture and the next step.
using TourCondition = std::function<bool(QQmlEngine &, QQuickWindow &)>;

// One stop of the tour: an action, a wait until the app shows what the
// action leads to, then a picture of the window (none when fileName is
// empty). A step that ends the app waits for the app to quit instead.
// A timed step is taken from its action to the first frame that shows
// readyWhen holding (checked as each frame is made, not polled); it takes
// no picture.
struct TourStep {
    QString fileName;
    TourAction action;       // may be empty
    TourCondition readyWhen; // required, except for a step that ends the app
    bool endsApp = false;
    QString timedAs {}; // the name its time is reported under; empty: not timed
};

// Actions that work the app the way a person does, or through the root view.
namespace Tour {
TourAction resize(int width, int height);
// Qt::RightButton opens a row's or card's menu.
TourAction click(const QString &objectName, Qt::MouseButton button = Qt::LeftButton);
// Clicks once each item of that name that is visible now.
TourAction clickEvery(const QString &objectName);
// A long press is a press, a wait for what it opens, and a release.
TourAction press(const QString &objectName);
TourAction release(const QString &objectName);
TourAction type(const QString &objectName, const QString &text);
TourAction key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Evaluates JavaScript with the root window as scope (its ids, such as
// navigator, are in reach).
TourAction evaluate(const QString &script);
TourAction all(QList<TourAction> actions);

// JavaScript, the root window in scope, that evaluates to true.
TourCondition holds(const QString &script);
// A visible item of that name whose property has that value.
TourCondition propertyIs(const QString &objectName, const char *property, const QVariant &value);
// A visible item of that name inside a popup that is fully open.
TourCondition inOpenPopup(const QString &objectName);
// No visible item of that name.
TourCondition gone(const QString &objectName);
// A visible item named objectName inside the visible item named container.
TourCondition within(const QString &container, const QString &objectName);
TourCondition allOf(QList<TourCondition> conditions);

// The first visible item of that name, searched breadth-first from the
// root; null when there is none.
QQuickItem *findItem(QQuickWindow &window, const QString &objectName);
// Likewise, among root and the items below it.
QQuickItem *findItem(QQuickItem *root, const QString &objectName);
// Every visible item of that name among root and the items below it, in
// the same order; at most most of them, unless it is negative.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName, qsizetype most = -1);
} // namespace Tour

// Walks the running app through its steps, saving one PNG per picture.
class ScreenshotTour : public QObject {
    Q_OBJECT

public:
    ScreenshotTour(QQmlEngine &engine, QQuickWindow &window, QList<TourStep> steps, const QDir &outDir);

    void start();

    // Whether every step before the one that ends the app went through, and
    // the tour now waits for the app to quit.
    bool awaitsQuit() const { return m_awaitingQuit && m_ok; }
    // The timed steps' times in ms, by name.
    QJsonObject timings() const { return m_timings; }

    // Generous: the tour also runs on loaded machines and under sanitizers.
    static constexpr int readyTimeoutMs = 30000;
    static constexpr int quitTimeoutMs = 30000;

signals:
    void finished(bool ok);

private:
    void runStep();
    void waitUntilReady();
    void startTiming();
    void stopTiming();
    void timedStepShown(double ms);
    void fail(const char *why);

    QQmlEngine &m_engine;
    QPointer<QQuickWindow> m_window;
    QList<TourStep> m_steps;
    QDir m_outDir;
    qsizetype m_next = 0;
    QElapsedTimer m_waited;
    QTimer m_poll;
    QTimer m_frameTimeout; // no frame came for a picture
    bool m_awaitingQuit = false;
    bool m_ok = true;
    FirstReadyFrame m_timing;
    QList<QMetaObject::Connection> m_timingConnections;
    QJsonObject m_timings;
};
