#pragma once

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointF>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

// Drags files onto a window as the desktop does: the window gets the same
// drag enter, move, leave and drop events, with the files' addresses as
// "text/uri-list", that a drag from a file manager brings.
class FileDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static FileDrag *create(QQmlEngine *, QJSEngine *);

    // Brings a drag of urls over the window to position (window coordinates).
    Q_INVOKABLE void hover(QQuickWindow *window, QPointF position, const QList<QUrl> &urls);
    // Takes the drag away again without dropping.
    Q_INVOKABLE void leave(QQuickWindow *window);
    // Drops the hovering drag where it is; true when the window took it.
    Q_INVOKABLE bool drop(QQuickWindow *window);

private:
    FileDrag() = default;

    std::unique_ptr<QMimeData> m_data;
    QPointF m_position;
};
