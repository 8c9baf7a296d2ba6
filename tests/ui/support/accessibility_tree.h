#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What a screen reader finds in a window: its accessibility tree, walked
// from the window through QAccessible as an assistive technology does.
class AccessibilityTree : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AccessibilityTree *create(QQmlEngine *, QJSEngine *);

    // Every visible control a person can operate (button, check box, text
    // field, link, tab, list item or cell), in tree order, as { role, name,
    // description, password, objectName }: role is the QAccessible::Role's
    // name, password whether it is a password field.
    // First turns the controls' accessibility on, as a screen reader
    // starting up does.
    Q_INVOKABLE QVariantList controls(QQuickWindow *window) const;
    // Every visible graphic, named or not, as { name, objectName }.
    Q_INVOKABLE QVariantList graphics(QQuickWindow *window) const;

private:
    AccessibilityTree() = default;
};
