#include "platform/sign_in_service.h"

#include <QJSEngine>

SignInReply::SignInReply(QObject *parent) : QObject(parent)
{
    // The service owns its replies; QML only borrows them.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void SignInReply::finish(Outcome outcome, const QString &reason, const QString &token)
{
    if (m_finishing || outcome == Pending)
        return;
    m_finishing = true;
    // Always on a later turn of the event loop, so that whoever asked has
    // connected to finished() before it comes.
    QMetaObject::invokeMethod(this, [this, outcome, reason, token] {
        m_outcome = outcome;
        m_reason = reason;
        m_token = token;
        emit finished();
        deleteLater();
    }, Qt::QueuedConnection);
}
