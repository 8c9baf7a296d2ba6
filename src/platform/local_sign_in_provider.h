#pragma once

#include "platform/account_store.h"
#include "platform/sign_in_service.h"

#include <QDateTime>
#include <QHash>
#include <QThreadPool>

#include <chrono>
#include <functional>

// The embedded sign-in provider: accounts and sessions in a file of ours on
// this machine (see AccountStore), so the app works without any server.
// Key derivation and file access run on one worker thread, one request
// after another. After repeated failed sign-ins for a user name, the answers
// for that name are held back longer and longer.
class LocalSignInProvider : public SignInService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr int freeFailures = 5;

    explicit LocalSignInProvider(const QString &accountsFile, QObject *parent = nullptr);
    ~LocalSignInProvider() override;

    SignInReply *signIn(const QString &user, const QString &password) override;
    SignInReply *checkSession(const QString &token) override;

    // How long the answer waits after this many failed sign-ins in a row:
    // nothing for the first five, then 1 s doubling up to 5 min.
    static std::chrono::milliseconds throttleDelay(int failures);

    // The time source for session expiry; tests move it forward.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    AccountStore m_store;
    QThreadPool m_worker;
    QHash<QString, int> m_failures; // by case-folded user name
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};
