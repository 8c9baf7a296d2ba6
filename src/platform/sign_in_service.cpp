#include "platform/sign_in_service.h"

#include <QJSEngine>

SignInReply::SignInReply(QObject *parent) : QObject(parent)
{
    // The service owns its replies; QML only borrows them.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

void SignInReply::finish(Outcome outcome, const QString &reason, const QString &token)
{
    if (isFinished() || outcome == Pending)
        return;
    m_outcome = outcome;
    m_reason = reason;
    m_token = token;
    emit finished();
    deleteLater();
}
