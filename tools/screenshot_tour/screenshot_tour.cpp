/*
 * Drives a QML window through a list of steps, saving a picture or measuring a time where a step
 * asks for one. The free functions build closures that run later: actions act on the window
 * through simulated input or scripts, conditions report whether a state has been reached. The tour
 * runs a step's action, then polls its condition, or checks it frame by frame when the step is
 * timed. m_next is the index all handlers share, so it moves on only once a step has been shown
 * ready. The end, good or bad, is told through finished().
 */
#include "screenshot_tour.h"

#include "app/frame_probe.h"

#include <memory>

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace Tour {

QQuickItem *findItem(QQuickWindow &window, const QString &objectName)
{
    // From the window's root: pages and the overlay that holds dialogs.
    QQuickItem *root = window.contentItem()->parentItem();
    return findItem(root ? root : window.contentItem(), objectName);
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    const QList<QQuickItem *> found = findItems(root, objectName, 1);
    return found.isEmpty() ? nullptr : found.first();
}

// Searches breadth first, so matches nearer the root come first, and the root itself can match. A
// negative most sets no limit; with 1 the search stops at the first hit.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName, qsizetype most)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending {root};
    while (!pending.isEmpty() && (most < 0 || found.size() < most)) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == objectName && item->isVisible())
            found.append(item);
        pending.append(item->childItems());
    }
    return found;
}

namespace {

// The item a person would aim at, or a warning why there is none.
QQuickItem *target(QQuickWindow &window, const QString &objectName)
{
    QQuickItem *item = findItem(window, objectName);
    if (!item)
        qWarning("Tour: no visible item named %s", qUtf8Printable(objectName));
    return item;
}

// Mouse events take window coordinates, hence the mapping to the scene. An item of 101 x 40 at
// scene position (10, 20) has its centre at (60.5, 40), which rounds to (61, 40).
QPoint centreOf(const QQuickItem &item)
{
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
}

} // namespace

TourAction resize(int width, int height)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        window.resize(width, height);
        return true;
    };
}

TourAction click(const QString &objectName, Qt::MouseButton button)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        QQuickItem *item = target(window, objectName);
        if (item)
            QTest::mouseClick(&window, button, {}, centreOf(*item));
        return item != nullptr;
    };
}

// Succeeds even when nothing matches, unlike click().
TourAction clickEvery(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        // A click may destroy items still waiting in the list. Their QPointer then turns null and
        // the loop skips them.
        QList<QPointer<QQuickItem>> shown;
        for (QQuickItem *item : findItems(window.contentItem(), objectName))
            shown.append(item);
        // Each once, from the last: rows above stay where they are.
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            if (shown.at(i) && shown.at(i)->isVisible())
                QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(*shown.at(i)));
        }
        return true;
    };
}

// Leaves the button down, so that the pressed state can be shown. A later release() has to end it.
TourAction press(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        QQuickItem *item = target(window, objectName);
        if (item)
            QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(*item));
        return item != nullptr;
    };
}

// Looks the item up anew, so it must still be visible under that name when the button comes up.
TourAction release(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        QQuickItem *item = target(window, objectName);
        if (item)
            QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(*item));
        return item != nullptr;
    };
}

TourAction type(const QString &objectName, const QString &text)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        // The click comes first because the keys go to the window, which hands them to whatever
        // item has the focus by then.
        if (!click(objectName)(engine, window))
            return false;
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
        return true;
    };
}

TourAction key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        // Shortcuts (the back action among them) only see keys of the window
        // that has the keyboard focus. Without a window manager nothing
        // gives it that, so the tour does, as a person's click would.
        if (!window.isActive()) {
            window.requestActivate();
            if (!QTest::qWaitForWindowActive(&window))
                return false;
        }
        QTest::keyClick(&window, key, modifiers);
        return true;
    };
}

TourAction evaluate(const QString &script)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        // The window is the scope object, so a script can use its properties by their bare names,
        // besides those of the root context. The script's value is dropped: only an error makes
        // the action fail.
        QQmlExpression expression(engine.rootContext(), &window, script);
        expression.evaluate();
        if (expression.hasError())
            qWarning("Tour: %s", qUtf8Printable(expression.error().toString()));
        return !expression.hasError();
    };
}

// Runs the actions in order and stops at the first that fails; what earlier ones did stays done.
// An empty list succeeds.
TourAction all(QList<TourAction> actions)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        for (const TourAction &action : actions) {
            if (!action(engine, window))
                return false;
        }
        return true;
    };
}

TourCondition holds(const QString &script)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        QQmlExpression expression(engine.rootContext(), &window, script);
        // An undefined result converts to false. The script runs again at each poll, so it should
        // only read state.
        const bool result = expression.evaluate().toBool();
        if (expression.hasError())
            qWarning("Tour: %s", qUtf8Printable(expression.error().toString()));
        return result && !expression.hasError();
    };
}

// The closure copies the property pointer and not its text, so the name must outlive the
// condition, as a string literal does.
TourCondition propertyIs(const QString &objectName, const char *property, const QVariant &value)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        const QQuickItem *item = findItem(window, objectName);
        if (!item)
            return false;
        const QVariant actual = item->property(property);
        // Enumerations (an image's status) compare by their number.
        return value.typeId() == QMetaType::Int ? actual.toInt() == value.toInt() : actual == value;
    };
}

TourCondition inOpenPopup(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        const QQuickItem *item = findItem(window, objectName);
        if (!item)
            return false;
        // Popups are no items: they hang in the object tree of whoever made them.
        const QList<QObject *> objects = window.findChildren<QObject *>();
        for (const QObject *object : objects) {
            // Matched by class name, as Qt has no public header for this type.
            if (!object->inherits("QQuickPopup"))
                continue;
            const auto *content = object->property("contentItem").value<QQuickItem *>();
            // The popup whose content holds the item decides. Its "opened" turns true only after
            // the enter transition, so a half faded-in dialog does not count yet.
            if (content && (content == item || content->isAncestorOf(item)))
                return object->property("opened").toBool();
        }
        return false;
    };
}

// A hidden item counts as gone too, since findItem() returns visible ones only.
TourCondition gone(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) { return findItem(window, objectName) == nullptr; };
}

TourCondition within(const QString &container, const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        // Only the first visible container of that name is searched.
        QQuickItem *outer = findItem(window, container);
        return outer && findItem(outer, objectName) != nullptr;
    };
}

TourCondition allOf(QList<TourCondition> conditions)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        for (const TourCondition &condition : conditions) {
            if (!condition(engine, window))
                return false;
        }
        return true;
    };
}

} // namespace Tour

ScreenshotTour::ScreenshotTour(QQmlEngine &engine, QQuickWindow &window, QList<TourStep> steps, const QDir &outDir)
    : m_engine(engine), m_window(&window), m_steps(std::move(steps)), m_outDir(outDir)
{
    constexpr int pollMs = 20;
    // Single shot: waitUntilReady() starts the timer again each time the step is not ready yet.
    m_poll.setSingleShot(true);
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotTour::waitUntilReady);
    m_frameTimeout.setSingleShot(true);
    m_frameTimeout.setInterval(readyTimeoutMs);
    connect(&m_frameTimeout, &QTimer::timeout, this, [this] { fail("the frame the step waits for was not drawn"); });
}

void ScreenshotTour::start()
{
    runStep();
}

void ScreenshotTour::runStep()
{
    if (!m_window) {
        fail("the window is gone");
        return;
    }
    // Also reached at once with an empty list.
    if (m_next >= m_steps.size()) {
        emit finished(m_ok);
        return;
    }
    const TourStep &step = m_steps.at(m_next);
    const bool timed = !step.timedAs.isEmpty();
    // Starts before the action, so the time measured includes the action itself.
    if (timed)
        startTiming();
    if (step.action && !step.action(m_engine, *m_window)) {
        fail("a step could not do its action");
        return;
    }
    if (step.endsApp) {
        // From here on the window may go at any moment: nothing touches it
        // any more. If the app is still running when the limit passes, the
        // tour fails; the app's quitting ends this wait.
        m_awaitingQuit = true;
        QTimer::singleShot(quitTimeoutMs, this, [this] { fail("the app did not quit"); });
        return;
    }
    // Counts from after the action, so a slow action does not use up the time allowed for getting
    // ready.
    m_waited.start();
    if (timed) {
        // The frame that shows it ends the step.
        m_frameTimeout.start();
        return;
    }
    // At once: some states (a pending answer) last only until the next events.
    waitUntilReady();
}

void ScreenshotTour::startTiming()
{
    m_timing.start(FrameProbe::nowNs());
    // After the items are laid out for a frame and before it is
    // synchronised: whether that frame shows the screen ready.
    m_timingConnections.append(connect(m_window, &QQuickWindow::afterAnimating, this, [this] {
        // Called without a check, so a timed step must have a readyWhen.
        if (m_steps.at(m_next).readyWhen(m_engine, *m_window))
            m_timing.ready();
    }));
    // Direct connections run in the thread that emits, which may be the render thread. A queued
    // one would come late and spoil the time taken.
    m_timingConnections.append(connect(
            m_window, &QQuickWindow::beforeSynchronizing, this, [this] { m_timing.syncStarted(); },
            Qt::DirectConnection));
    m_timingConnections.append(connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this] {
                // Without a value the step goes on waiting for a later frame. With one, the queued
                // call returns to this object's thread before the step ends; 16,700,000 ns arrive
                // there as 16.7 ms.
                if (const std::optional<std::int64_t> ns = m_timing.swapped(FrameProbe::nowNs()))
                    QMetaObject::invokeMethod(
                            this, [this, ms = double(*ns) / 1e6] { timedStepShown(ms); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection));
}

void ScreenshotTour::stopTiming()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_timingConnections))
        disconnect(connection);
    m_timingConnections.clear();
}

void ScreenshotTour::timedStepShown(double ms)
{
    // Must come before runStep(), which may connect the handlers again for the next timed step.
    stopTiming();
    m_frameTimeout.stop();
    m_timings.insert(m_steps.at(m_next).timedAs, ms);
    ++m_next;
    runStep();
}

void ScreenshotTour::waitUntilReady()
{
    if (!m_window) {
        fail("the window is gone");
        return;
    }
    const TourStep &step = m_steps.at(m_next);
    // A picture needs a window on the screen.
    if (!m_window->isExposed() || !step.readyWhen || !step.readyWhen(m_engine, *m_window)) {
        // Checked after the condition, so a step that is ready at the last poll still passes.
        if (m_waited.elapsed() >= readyTimeoutMs) {
            fail("the app did not become ready");
            return;
        }
        m_poll.start();
        return;
    }
    ++m_next;
    if (step.fileName.isEmpty()) {
        // Queued, so that pending events are handled between steps and runs of steps without
        // pictures do not nest.
        QMetaObject::invokeMethod(this, &ScreenshotTour::runStep, Qt::QueuedConnection);
        return;
    }
    // The picture waits for a frame drawn once the step is ready: a window
    // just resized still holds a frame of its old size until then.
    const QString path = m_outDir.filePath(step.fileName);
    // The handler needs its own connection to end it, but connect() returns that only after the
    // handler is made. The shared pointer lets it be filled in afterwards.
    auto swapped = std::make_shared<QMetaObject::Connection>();
    *swapped = connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this, swapped, path] {
                // Frames swapped before the disconnect are still queued here.
                if (!disconnect(*swapped))
                    return;
                m_frameTimeout.stop();
                if (m_window && m_window->grabWindow().save(path)) {
                    qInfo("Saved %s", qUtf8Printable(path));
                } else {
                    qWarning("Could not save %s", qUtf8Printable(path));
                    // A picture that cannot be saved spoils the result, yet the tour goes on to
                    // the remaining steps.
                    m_ok = false;
                }
                runStep();
            },
            Qt::QueuedConnection);
    m_frameTimeout.start();
    // A still scene draws no frames by itself, so one is asked for; otherwise frameSwapped might
    // not come before the timeout.
    m_window->update();
}

void ScreenshotTour::fail(const char *why)
{
    // m_next can equal the number of steps while the last picture is awaited. With 3 steps it is
    // then 3, and the index is held at 2.
    const TourStep &step = m_steps.at(qMin(m_next, m_steps.size() - 1));
    qCritical("Tour: step %lld (%s): %s", static_cast<long long>(m_next + 1),
              step.fileName.isEmpty() ? "no picture" : qUtf8Printable(step.fileName), why);
    m_poll.stop();
    m_frameTimeout.stop();
    // Does nothing if no timing is running, so every kind of step can fail through here.
    stopTiming();
    m_ok = false;
    m_awaitingQuit = false;
    emit finished(false);
}
