#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// Keeps the root window's size and place between runs, in `window.ini` in
// the per-user config folder (never in the preferences file, which the app
// only reads).
class WindowGeometryStore : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowGeometry)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Where the window opens: where it was left, fitted onto the screens
    // there are now, or at defaultSize fitted onto the primary screen.
    Q_INVOKABLE QRect initial(const QSize &defaultSize) const;

    // Keeps the window's place for the next run. A maximised, minimised or
    // full-screen window leaves the last ordinary place kept.
    Q_INVOKABLE void save(QWindow *window) const;

    static QString settingsPath();
};
