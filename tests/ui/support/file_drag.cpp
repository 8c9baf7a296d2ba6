/*
 * Builds drag events by hand and sends them synchronously, so the window has handled them when a
 * call returns. hover starts a drag by storing the mime data and position that drop reuses; leave
 * and drop end it by freeing that data.
 */
#include "file_drag.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QJSEngine>

FileDrag *FileDrag::create(QQmlEngine *, QJSEngine *)
{
    static FileDrag instance;
    // The instance is a function static, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

void FileDrag::hover(QQuickWindow *window, QPointF position, const QList<QUrl> &urls)
{
    m_data = std::make_unique<QMimeData>();
    m_data->setUrls(urls);
    m_position = position;
    QDragEnterEvent enter(position.toPoint(), Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(position.toPoint(), Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

void FileDrag::leave(QQuickWindow *window)
{
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
    m_data.reset();
}

bool FileDrag::drop(QQuickWindow *window)
{
    // No event is sent without a hover, or after a leave or an earlier drop.
    if (!m_data)
        return false;
    QDropEvent drop(m_position, Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    m_data.reset();
    return drop.isAccepted();
}
