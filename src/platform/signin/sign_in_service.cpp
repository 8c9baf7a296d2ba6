/*
 * Supplies the default behaviour a sign-in provider inherits: refusing to create an administrator
 * and ignoring the second-factor code. Both still answer through a reply, so callers handle them
 * like any other sign-in.
 */
#include "platform/signin/sign_in_service.h"

void SignInReply::finish(Outcome outcome, const QString &reason, const QString &token)
{
    if (outcome == Pending)
        return;
    // The values are copied into the closure and set together when it runs, so outcome() stays
    // Pending until then.
    finishLater([this, outcome, reason, token] {
        m_outcome = outcome;
        m_reason = reason;
        m_token = token;
    });
}

SignInReply *SignInService::createFirstAdministrator(const QString &, const QString &)
{
    auto *reply = new SignInReply(this);
    reply->finish(SignInReply::Refused, QStringLiteral("This sign-in service keeps no accounts of its own."));
    return reply;
}

void SignInService::setCanCreateFirstAdministrator(bool can)
{
    if (m_canCreateFirstAdministrator == can)
        return;
    m_canCreateFirstAdministrator = can;
    emit canCreateFirstAdministratorChanged();
}

SignInReply *SignInService::signInWithSecondFactor(const QString &user, const QString &password, const QString &code)
{
    Q_UNUSED(code)
    return signIn(user, password);
}
