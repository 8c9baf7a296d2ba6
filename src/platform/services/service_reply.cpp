/*
 * Finishes a reply by queueing the answer, the finished flag, the signal and the deletion as one
 * step, in that order.
 */
#include "platform/services/service_reply.h"

#include <QJSEngine>

ServiceReply::ServiceReply(QObject *parent) : QObject(parent)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void ServiceReply::finishLater(std::function<void()> store)
{
    if (m_finishing)
        return;
    // Set now and not when the queued step runs, so a second call in the same turn is dropped too.
    m_finishing = true;
    QMetaObject::invokeMethod(
            this,
            [this, store = std::move(store)] {
                store();
                m_finished = true;
                emit finished();
                deleteLater();
            },
            Qt::QueuedConnection);
}
