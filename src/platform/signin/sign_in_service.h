#pragma once

#include "platform/services/service_reply.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The answer to one sign-in or session check (see ServiceReply).
class SignInReply : public ServiceReply {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Replies come from the sign-in service.")

    Q_PROPERTY(Outcome outcome READ outcome NOTIFY finished)
    Q_PROPERTY(QString reason READ reason NOTIFY finished)

public:
    enum Outcome {
        Pending,
        Accepted,    // the credentials or the session token stand
        Refused,     // they do not
        Unreachable, // no answer could be had; reason says why
        // The password stands, but the account also needs a two-factor
        // code: ask for it and sign in again with signInWithSecondFactor().
        SecondFactorRequired,
        // The credentials stand, but the account may not use this app (an
        // instance's plain user, say); reason says why, for people.
        NotPermitted,
    };
    Q_ENUM(Outcome)

    using ServiceReply::ServiceReply;

    Outcome outcome() const { return m_outcome; }

    // A text for people: never holds a password or a token.
    QString reason() const { return m_reason; }

    // The session token of an accepted sign-in. Not visible to QML.
    QString token() const { return m_token; }

    // Finishes the reply on a later turn of the event loop; later calls
    // are ignored.
    void finish(Outcome outcome, const QString &reason = {}, const QString &token = {});

private:
    Outcome m_outcome = Pending;
    QString m_reason;
    QString m_token;
};

// Checks administrators' credentials and stored session tokens. A provider
// that keeps accounts of its own may also offer to make the first one while
// it has none, so that a new installation can be signed into.
class SignInService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sign-in service is registered with PlatformServices.")

    Q_PROPERTY(
            bool canCreateFirstAdministrator READ canCreateFirstAdministrator NOTIFY canCreateFirstAdministratorChanged)

public:
    using QObject::QObject;

    // All answer asynchronously through the returned reply, which the
    // service owns.
    Q_INVOKABLE virtual SignInReply *signIn(const QString &user, const QString &password) = 0;
    Q_INVOKABLE virtual SignInReply *checkSession(const QString &token) = 0;
    // Makes the first administrator's account and signs it in: accepted
    // with a session token, refused with a reason for people (the name or
    // password is not acceptable, or an administrator exists by now), or
    // unreachable. Providers without accounts of their own refuse.
    Q_INVOKABLE virtual SignInReply *createFirstAdministrator(const QString &user, const QString &password);

    // True while the provider has no account at all and can make one.
    bool canCreateFirstAdministrator() const { return m_canCreateFirstAdministrator; }

    // A sign-in that also carries the two-factor code a previous answer
    // asked for. Providers that never ask for one just sign in.
    Q_INVOKABLE virtual SignInReply *signInWithSecondFactor(const QString &user, const QString &password,
                                                            const QString &code);

signals:
    void canCreateFirstAdministratorChanged();

protected:
    void setCanCreateFirstAdministrator(bool can);

private:
    bool m_canCreateFirstAdministrator = false;
};
