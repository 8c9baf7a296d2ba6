#pragma once

#include "platform/signin/account_store.h"
#include "platform/signin/sign_in_service.h"

#include <QDateTime>
#include <QThreadPool>

#include <functional>

// The embedded sign-in provider: accounts and sessions in a file of ours on
// this machine (see AccountStore), so the app works without any server.
// Key derivation and file access run on one worker thread, one request
// after another. After repeated failed sign-ins for a user name, the answers
// for that name are held back longer and longer; the count is kept in the
// accounts file, so quitting the app does not reset it. While the file has
// no account at all, it offers to make the first administrator; the offer
// is looked at again after every answer.
class LocalSignInProvider : public SignInService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit LocalSignInProvider(const QString &accountsFile, QObject *parent = nullptr);
    ~LocalSignInProvider() override;

    SignInReply *signIn(const QString &user, const QString &password) override;
    SignInReply *checkSession(const QString &token) override;
    SignInReply *createFirstAdministrator(const QString &user, const QString &password) override;

    // The time source for session expiry; tests move it forward.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    // Runs work on the worker, logs its answer (accepted, or refused with
    // the reason) and answers reply with it.
    void answerFromWorker(SignInReply *reply, std::function<AccountStore::Answer()> work, const QString &accepted,
                          const QString &refused);
    // Reads the file on the worker and offers the first administrator
    // while it has no account.
    void refreshFirstAdministratorOffer();

    AccountStore m_store;
    QThreadPool m_worker;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};
