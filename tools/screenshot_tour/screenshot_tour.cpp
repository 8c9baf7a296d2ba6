#include "screenshot_tour.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace Tour {

QQuickItem *findItem(QQuickWindow &window, const QString &objectName)
{
    // From the window's root: pages and the overlay that holds dialogs.
    QList<QQuickItem *> pending {window.contentItem()};
    if (QQuickItem *root = window.contentItem()->parentItem())
        pending.prepend(root);
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == objectName && item->isVisible())
            return item;
        pending.append(item->childItems());
    }
    qWarning("Tour: no visible item named %s", qUtf8Printable(objectName));
    return nullptr;
}

TourAction resize(int width, int height)
{
    return [=](QQmlEngine &, QQuickWindow &window) { window.resize(width, height); };
}

TourAction click(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        if (QQuickItem *item = findItem(window, objectName)) {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        }
    };
}

TourAction longPress(const QString &objectName)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        if (QQuickItem *item = findItem(window, objectName)) {
            const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            QTest::mousePress(&window, Qt::LeftButton, {}, centre);
            QTimer::singleShot(1000, &window,
                               [&window, centre] { QTest::mouseRelease(&window, Qt::LeftButton, {}, centre); });
        }
    };
}

TourAction type(const QString &objectName, const QString &text)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        click(objectName)(engine, window);
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    };
}

TourAction key(Qt::Key key)
{
    return [=](QQmlEngine &, QQuickWindow &window) { QTest::keyClick(&window, key); };
}

TourAction evaluate(const QString &script)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        QQmlExpression expression(engine.rootContext(), &window, script);
        expression.evaluate();
        if (expression.hasError())
            qWarning("Tour: %s", qUtf8Printable(expression.error().toString()));
    };
}

TourAction all(QList<TourAction> actions)
{
    return [=](QQmlEngine &engine, QQuickWindow &window) {
        for (const TourAction &action : actions)
            action(engine, window);
    };
}

} // namespace Tour

ScreenshotTour::ScreenshotTour(QQmlEngine &engine, QQuickWindow &window, QList<TourStep> steps, const QDir &outDir)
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
    if (!step.readyWhen.isEmpty() && !holds(step.readyWhen)) {
        constexpr int pollMs = 50;
        if (m_waitedMs >= readyTimeoutMs) {
            qWarning("Tour: gave up waiting for %s", qUtf8Printable(step.readyWhen));
            emit finished(false);
            return;
        }
        m_waitedMs += pollMs;
        QTimer::singleShot(pollMs, this, &ScreenshotTour::runStep);
        return;
    }
    m_waitedMs = 0;
    if (step.action)
        step.action(m_engine, *m_window);
    QTimer::singleShot(step.settleMs, this, &ScreenshotTour::captureStep);
}

void ScreenshotTour::captureStep()
{
    if (!m_window) {
        emit finished(false);
        return;
    }
    const TourStep &step = m_steps.at(m_next++);
    if (step.fileName.isEmpty()) {
        runStep();
        return;
    }
    const QString path = m_outDir.filePath(step.fileName);
    if (m_window->grabWindow().save(path)) {
        qInfo("Saved %s", qUtf8Printable(path));
    } else {
        qWarning("Could not save %s", qUtf8Printable(path));
        m_ok = false;
    }
    runStep();
}

bool ScreenshotTour::holds(const QString &condition)
{
    QQmlExpression expression(m_engine.rootContext(), m_window, condition);
    const bool result = expression.evaluate().toBool();
    if (expression.hasError())
        qWarning("Tour: %s", qUtf8Printable(expression.error().toString()));
    return result;
}
