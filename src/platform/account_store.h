#pragma once

#include "platform/sign_in_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

// The embedded provider's accounts and sessions, kept in one JSON file.
// Passwords are stored only as salted PBKDF2 hashes and session tokens only
// as SHA-256 digests. Every operation reads the file afresh and writes it
// back atomically, readable by its owner only. A file that cannot be
// understood is never written: every operation then fails with a reason.
//
// All calls are synchronous and slow (key derivation): run them off the GUI
// thread. One instance must not be used from two threads at once.
class AccountStore {
public:
    static constexpr std::chrono::hours sessionLifetime {12};

    enum class Status { Ok, NoSuchAccount, AccountExists, InvalidInput, Unusable };

    struct Result {
        Status status = Status::Ok;
        QString message; // for people; never holds a secret
        bool ok() const { return status == Status::Ok; }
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

    Result add(const QString &user, const QString &password);
    Result setPassword(const QString &user, const QString &password);
    // Removes the account and ends its sessions.
    Result remove(const QString &user);
    Result list(QStringList *users) const;

    // Refused for an unknown user and a wrong password alike, after the
    // same amount of work. Accepted starts a session of sessionLifetime.
    Answer signIn(const QString &user, const QString &password, const QDateTime &now);
    Answer checkSession(const QString &token, const QDateTime &now) const;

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
    struct Content {
        QList<Account> accounts;
        QList<Session> sessions;
    };

    static QString keyOf(const QString &user) { return user.toCaseFolded(); }
    static qsizetype indexOf(const Content &content, const QString &user);
    static Account makeAccount(const QString &user, const QString &password);

    Result read(Content *content) const;
    // Reads the file and finds user's account in it, or says there is none.
    Result readWithAccount(const QString &user, Content *content, qsizetype *index) const;
    Result write(const Content &content) const;

    QString m_filePath;
};
