/*
 * Writes the window's contents and frame rectangles to an ini file and reads them back at the next
 * start. The difference between the two gives the frame's margins, which go with the saved place
 * and the current screens to WindowGeometry::fitted().
 */
#include "app/window_geometry_store.h"

#include "app/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString frameKey = QStringLiteral("window/frameGeometry");

} // namespace

QString WindowGeometryStore::settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window.ini");
}

QRect WindowGeometryStore::initial(const QSize &defaultSize) const
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    // A missing key gives an invalid rectangle, which makes fitted() use defaultSize.
    const QRect saved = settings.value(geometryKey).toRect();
    // The frame is known only once the window has been shown, so a first
    // start fits the contents alone.
    const QRect savedFrame = settings.value(frameKey).toRect();
    QMargins frame;
    // With the contents' top at 130 and the frame's at 100, the top margin is 30. A frame that
    // does not enclose the contents would give negative margins, so they stay zero.
    if (saved.isValid() && savedFrame.contains(saved))
        frame = QMargins(saved.left() - savedFrame.left(), saved.top() - savedFrame.top(),
                         savedFrame.right() - saved.right(), savedFrame.bottom() - saved.bottom());

    QList<QRect> screens;
    // The primary screen goes first because fitted() falls back on the first entry; the loop then
    // skips it so that it is not listed twice.
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    return WindowGeometry::fitted(saved, screens, defaultSize, frame);
}

void WindowGeometryStore::save(QWindow *window) const
{
    if (!window || window->visibility() != QWindow::Windowed)
        return;
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // Both rectangles are saved together, since the margins make sense only for a matching pair.
    settings.setValue(geometryKey, window->geometry());
    settings.setValue(frameKey, window->frameGeometry());
}
