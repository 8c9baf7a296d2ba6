/*
 * Delivers the answer to a pick through the event loop and lists the file types on offer.
 */
#include "platform/picker_service.h"

#include <QJSEngine>

PickReply::PickReply(QObject *parent) : QObject(parent)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void PickReply::finish(const QUrl &file, const QString &error)
{
    // m_finishing is set at once but m_finished in the queued call, so a second finish() in
    // between is dropped and the first answer stands.
    if (m_finishing)
        return;
    m_finishing = true;
    QMetaObject::invokeMethod(this, [this, file, error] {
        m_finished = true;
        m_file = file;
        m_error = error;
        emit finished();
        deleteLater();
    }, Qt::QueuedConnection);
}

QStringList PickerService::nameFilters(Kind kind)
{
    if (kind == Video)
        return {QStringLiteral("Videos (*.mov *.wmv *.mkv *.mp4 *.webm *.avi *.mpeg *.mpg)")};
    return {QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)")};
}
