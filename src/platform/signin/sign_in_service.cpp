#include "platform/signin/sign_in_service.h"

void SignInReply::finish(Outcome outcome, const QString &reason, const QString &token)
{
    if (outcome == Pending)
        return;
    finishLater([this, outcome, reason, token] {
        m_outcome = outcome;
        m_reason = reason;
        m_token = token;
    });
}
