/*
 * Answers sign-in requests from the accounts file by running each store call on a one-thread pool
 * and finishing a SignInReply from the continuation. Tasks capture their own copy of the store, so
 * the worker never touches the provider's members. A sign-in makes two trips to the worker, first
 * for the hold-back end and, once that has passed, for the password check. Each finished answer is
 * followed by a fresh look at whether the file is still without accounts.
 */
#include "platform/signin/local_sign_in_provider.h"

#include "platform/services/logging.h"
#include "platform/services/owned_continuation.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

LocalSignInProvider::LocalSignInProvider(const QString &accountsFile, QObject *parent)
    : SignInService(parent), m_store(accountsFile)
{
    // With a single thread, tasks run one at a time in the order they were queued.
    m_worker.setMaxThreadCount(1);
    refreshFirstAdministratorOffer();
}

LocalSignInProvider::~LocalSignInProvider()
{
    // Blocks until queued and running tasks are done, so destruction can take as long as a key
    // derivation.
    m_worker.waitForDone();
}

SignInReply *LocalSignInProvider::signIn(const QString &user, const QString &password)
{
    auto *reply = new SignInReply(this);
    QtConcurrent::run(&m_worker, [store = m_store, user, now = m_clock()] {
        return store.holdBackEnd(user, now);
    }).then(reply, [this, reply, user, password](const QDateTime &holdBackEnd) {
        // The clock is read again because time spent queued already counts toward the wait. With
        // an end at 10:00:08 and the continuation running at 10:00:05, 3000 ms remain; an end
        // already past gives 0.
        const qint64 delayMs = holdBackEnd.isNull() ? 0 : std::max<qint64>(0, m_clock().msecsTo(holdBackEnd));
        if (delayMs > 0)
            qCInfo(lcSignIn, "Holding back the answer for \"%s\" for %lld ms after repeated failures.",
                   qUtf8Printable(user), static_cast<long long>(delayMs));
        // Precise: a coarse timer may fire early, before the hold-back ends.
        QTimer::singleShot(delayMs, Qt::PreciseTimer, reply, [this, reply, user, password] {
            // The time passed to the store is taken after the wait, not when signIn was called.
            answerFromWorker(
                    reply,
                    [store = m_store, user, password, now = m_clock()]() mutable {
                        return store.signIn(user, password, now);
                    },
                    u"Sign-in of \"%1\" accepted."_qs.arg(user), u"Sign-in of \"%1\" not accepted"_qs.arg(user));
        });
    });
    return reply;
}

SignInReply *LocalSignInProvider::checkSession(const QString &token)
{
    auto *reply = new SignInReply(this);
    QtConcurrent::run(&m_worker, [store = m_store, token, now = m_clock()] {
        return store.checkSession(token, now);
    }).then(reply, [this, reply](const AccountStore::Answer &answer) {
        if (answer.outcome != SignInReply::Accepted)
            qCInfo(lcSignIn, "Stored session not accepted: %s", qUtf8Printable(answer.reason));
        reply->finish(answer.outcome, answer.reason);
        refreshFirstAdministratorOffer();
    });
    return reply;
}

SignInReply *LocalSignInProvider::createFirstAdministrator(const QString &user, const QString &password)
{
    auto *reply = new SignInReply(this);
    // The offer may be stale by now; the store checks again, under its lock, that no account
    // exists.
    answerFromWorker(
            reply,
            [store = m_store, user, password, now = m_clock()]() mutable {
                return store.addFirstAdministrator(user, password, now);
            },
            u"First administrator \"%1\" created and signed in."_qs.arg(user),
            u"First administrator \"%1\" not created"_qs.arg(user));
    return reply;
}

void LocalSignInProvider::answerFromWorker(SignInReply *reply, std::function<AccountStore::Answer()> work,
                                           const QString &accepted, const QString &refused)
{
    QtConcurrent::run(&m_worker, std::move(work))
            .then(reply, [this, reply, accepted, refused](const AccountStore::Answer &answer) {
                if (answer.outcome == SignInReply::Accepted)
                    qCInfo(lcSignIn, "%s", qUtf8Printable(accepted));
                else
                    qCWarning(lcSignIn, "%s: %s", qUtf8Printable(refused), qUtf8Printable(answer.reason));
                reply->finish(answer.outcome, answer.reason, answer.token);
                refreshFirstAdministratorOffer();
            });
}

void LocalSignInProvider::refreshFirstAdministratorOffer()
{
    const auto noAccount = [store = m_store] {
        QStringList users;
        // An unreadable file counts as having accounts, so no offer is made for it.
        return store.list(&users).ok() && users.isEmpty();
    };
    thenWhileAlive(this, QtConcurrent::run(&m_worker, noAccount),
                   [this](bool none) { setCanCreateFirstAdministrator(none); });
}
