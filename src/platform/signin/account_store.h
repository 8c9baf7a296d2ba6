#pragma once

#include "platform/signin/sign_in_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// The embedded provider's accounts, sessions and sign-in hold-backs, kept in
// one JSON file. Passwords are stored only as salted PBKDF2 hashes and
// session tokens only as SHA-256 digests. The file is written atomically,
// readable by its owner only. A file that cannot be understood is never
// written: every operation then fails with a reason.
//
// Several processes may change the file at once (the app signing in, the
// accounts tool): every change takes an inter-process lock beside the file,
// reads the file afresh under it and writes it back before letting go. The
// slow key derivation happens before the lock is taken.
//
// All calls are synchronous and slow (key derivation): run them off the GUI
// thread. One instance must not be used from two threads at once.
class AccountStore {
public:
    static constexpr std::chrono::hours sessionLifetime {12};
    // Failed sign-ins for one name that are answered without delay.
    static constexpr int freeFailures = 5;
    // A name's failures are forgotten after this long without a new one.
    static constexpr std::chrono::hours failureMemory {24};

    enum class Status { Ok, NoSuchAccount, AccountExists, InvalidInput, Unusable };

    struct Result {
        Status status = Status::Ok;
        QString message; // for people; never holds a secret
        bool ok() const { return status == Status::Ok; }
    };

    // A name whose sign-in answers are held back after repeated failures.
    struct HeldBack {
        QString user; // as typed at the last failure
        int failures = 0;
        QDateTime until;
    };

    struct Answer {
        SignInReply::Outcome outcome = SignInReply::Refused;
        QString reason;
        QString token; // set when a sign-in is accepted
    };

    explicit AccountStore(const QString &filePath);

    // accounts.json in the per-user application-data folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // Both refuse, as InvalidInput, what AccountRules does not accept.
    Result add(const QString &user, const QString &password);
    // Sets a new password, ends the account's sessions and lifts its hold-back.
    Result setPassword(const QString &user, const QString &password);
    // Removes the account and ends its sessions.
    Result remove(const QString &user);
    Result list(QStringList *users) const;
    // The names whose sign-ins are held back at now, accounts or not.
    Result heldBack(const QDateTime &now, QList<HeldBack> *names) const;

    // How long answers for a name are held back after this many failed
    // sign-ins in a row: nothing for the first five, then 1 s doubling up to 5 min.
    static std::chrono::milliseconds throttleDelay(int failures);
    // Until when sign-in answers for user are held back; a null time when
    // they are not (or the file cannot be read: the sign-in then says why).
    QDateTime holdBackEnd(const QString &user, const QDateTime &now) const;

    // Refused for an unknown user and a wrong password alike, after the
    // same amount of work; each refusal counts toward the name's hold-back.
    // Accepted starts a session of sessionLifetime and clears the count.
    // Unreachable when the file cannot be read or written.
    Answer signIn(const QString &user, const QString &password, const QDateTime &now);
    Answer checkSession(const QString &token, const QDateTime &now) const;
    // Makes the very first account and signs it in, only while the file
    // holds no account at all. Refused with the rule's message for a name or
    // password the rules do not accept, or when an account exists by the
    // time the lock is held; unreachable when the file cannot be read or
    // written (it is then left as it is).
    Answer addFirstAdministrator(const QString &user, const QString &password, const QDateTime &now);

private:
    struct Account {
        QString user;
        QByteArray salt;
        int iterations = 0;
        QByteArray hash;
    };
    struct Session {
        QString userKey; // case-folded user name
        QByteArray tokenDigest;
        QDateTime expires;
    };
    struct Hold {
        QString user;
        int failures = 0;
        QDateTime until; // answers wait until then
        QDateTime last;  // the latest failure
    };
    struct Content {
        QList<Account> accounts;
        QList<Session> sessions;
        QList<Hold> holds;
    };

    static QString keyOf(const QString &user) { return user.toCaseFolded(); }
    static qsizetype indexOf(const Content &content, const QString &user);
    static Account makeAccount(const QString &user, const QString &password);
    static void countFailure(Content *content, const QString &user, const QDateTime &now);
    // What AccountRules has against a new account; empty when nothing.
    static QString newAccountProblem(const QString &user, const QString &password);
    // Starts a session of sessionLifetime for user, lifts the name's
    // hold-back and returns the session's token.
    static QString startSession(Content *content, const QString &user, const QDateTime &now);

    Result read(Content *content) const;
    // Reads the file under the lock, lets change edit it and writes it back
    // when change succeeds.
    Result update(const std::function<Result(Content &)> &change);
    Result write(const Content &content) const;

    QString m_filePath;
};
