/*
 * Stands in for the real sign-in service in UI tests: the test sets the outcomes as properties,
 * lets the screen make its calls, then reads the counters and last arguments. Each kind of call
 * has an outcome of its own, which stays in force until the test sets another. The outcome is
 * fixed when the call is made, so changing a property does not alter replies already held.
 */
#pragma once

#include "platform/signin/sign_in_service.h"

#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// A sign-in service that answers as the test tells it, on a later turn of
// the event loop as every reply does; while holdAnswers is set the answers
// wait until releaseAnswers().
class FakeSignInService : public SignInService {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TestServices.useFakeSignIn().")

    Q_PROPERTY(SignInReply::Outcome signInAnswer MEMBER m_signInAnswer NOTIFY changed)
    Q_PROPERTY(SignInReply::Outcome sessionAnswer MEMBER m_sessionAnswer NOTIFY changed)
    Q_PROPERTY(SignInReply::Outcome firstAdministratorAnswer MEMBER m_firstAdministratorAnswer NOTIFY changed)
    Q_PROPERTY(bool holdAnswers MEMBER m_holdAnswers NOTIFY changed)
    Q_PROPERTY(int signInCalls READ signInCalls NOTIFY changed)
    Q_PROPERTY(int sessionCalls READ sessionCalls NOTIFY changed)
    Q_PROPERTY(int firstAdministratorCalls READ firstAdministratorCalls NOTIFY changed)
    Q_PROPERTY(QString lastUser READ lastUser NOTIFY changed)
    Q_PROPERTY(QString lastPassword READ lastPassword NOTIFY changed)
    Q_PROPERTY(QString lastToken READ lastToken NOTIFY changed)
    Q_PROPERTY(QString lastSecondFactor READ lastSecondFactor NOTIFY changed)

public:
    using SignInService::SignInService;

    // Its outcome, signInAnswer, also decides sign-ins with a second factor.
    SignInReply *signIn(const QString &user, const QString &password) override;
    // Touches only the session counter and lastToken; lastUser and lastPassword keep what the last
    // sign-in left.
    SignInReply *checkSession(const QString &token) override;
    // Records the call and answers firstAdministratorAnswer; the offer
    // stays as offerFirstAdministrator() left it.
    SignInReply *createFirstAdministrator(const QString &user, const QString &password) override;
    // Counts as a sign-in; the code is kept in lastSecondFactor.
    SignInReply *signInWithSecondFactor(const QString &user, const QString &password, const QString &code) override;

    // Must be called to finish held replies: setting holdAnswers back to false affects later calls
    // only.
    Q_INVOKABLE void releaseAnswers();
    Q_INVOKABLE void offerFirstAdministrator(bool offered) { setCanCreateFirstAdministrator(offered); }

    // Includes second-factor sign-ins: one plain call and one with a code make 2.
    int signInCalls() const { return m_signInCalls; }
    int sessionCalls() const { return m_sessionCalls; }
    int firstAdministratorCalls() const { return m_firstAdministratorCalls; }
    QString lastUser() const { return m_lastUser; }
    QString lastPassword() const { return m_lastPassword; }
    QString lastToken() const { return m_lastToken; }
    QString lastSecondFactor() const { return m_lastSecondFactor; }

signals:
    // Shared by all the properties, so a receiver has to read the one it cares about to know what
    // changed.
    void changed();

private:
    // Gives the reply to return, finished or held.
    SignInReply *answerLater(SignInReply::Outcome outcome);

    // A test that sets nothing gets every call accepted.
    SignInReply::Outcome m_signInAnswer = SignInReply::Accepted;
    SignInReply::Outcome m_sessionAnswer = SignInReply::Accepted;
    SignInReply::Outcome m_firstAdministratorAnswer = SignInReply::Accepted;
    bool m_holdAnswers = false;
    int m_signInCalls = 0;
    int m_sessionCalls = 0;
    int m_firstAdministratorCalls = 0;
    // Shared by sign-ins and the creation of the first administrator; whichever came last is kept.
    QString m_lastUser;
    QString m_lastPassword;
    QString m_lastToken;
    QString m_lastSecondFactor;
    // The guarded pointer turns null if a waiting reply is deleted; the outcome beside it is the
    // one in force at the call.
    QList<QPair<QPointer<SignInReply>, SignInReply::Outcome>> m_held;
};
