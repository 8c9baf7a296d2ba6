/*
 * Records what each call was given, announces it through changed(), and hands back a reply
 * finished with the outcome the test chose. answerLater() either finishes the reply or stores it
 * in m_held for releaseAnswers().
 */
#include "fake_sign_in_service.h"

SignInReply *FakeSignInService::signIn(const QString &user, const QString &password)
{
    ++m_signInCalls;
    m_lastUser = user;
    m_lastPassword = password;
    emit changed();
    return answerLater(m_signInAnswer);
}

SignInReply *FakeSignInService::signInWithSecondFactor(const QString &user, const QString &password,
                                                       const QString &code)
{
    // Set before signIn() so that its changed() signal covers the code too. A plain sign-in leaves
    // the last code in place.
    m_lastSecondFactor = code;
    return signIn(user, password);
}

SignInReply *FakeSignInService::checkSession(const QString &token)
{
    ++m_sessionCalls;
    m_lastToken = token;
    emit changed();
    return answerLater(m_sessionAnswer);
}

SignInReply *FakeSignInService::createFirstAdministrator(const QString &user, const QString &password)
{
    ++m_firstAdministratorCalls;
    m_lastUser = user;
    m_lastPassword = password;
    emit changed();
    return answerLater(m_firstAdministratorAnswer);
}

void FakeSignInService::releaseAnswers()
{
    // Emptied first, so a call made while these replies finish is held for the next release.
    const auto held = std::exchange(m_held, {});
    for (const auto &[reply, outcome] : held) {
        // A reply deleted in the meantime is skipped.
        if (reply)
            reply->finish(outcome, QStringLiteral("answer from the fake service"), QStringLiteral("fake-token"));
    }
}

SignInReply *FakeSignInService::answerLater(SignInReply::Outcome outcome)
{
    auto *reply = new SignInReply(this);
    // A Pending outcome is held even when holdAnswers is off.
    if (m_holdAnswers || outcome == SignInReply::Pending) {
        m_held.append({reply, outcome});
        return reply;
    }
    reply->finish(outcome, QStringLiteral("answer from the fake service"), QStringLiteral("fake-token"));
    return reply;
}
