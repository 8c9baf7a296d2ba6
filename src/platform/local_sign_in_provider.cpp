/*
 * Answers sign-in and session requests from a local account store without blocking the caller.
 * Each request returns a SignInReply at once, runs on the single worker thread with its own copy
 * of the store, and finishes the reply back on the reply's thread. The failure counts are touched
 * only there, so they need no lock.
 */
#include "platform/local_sign_in_provider.h"

#include "platform/logging.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

LocalSignInProvider::LocalSignInProvider(const QString &accountsFile, QObject *parent)
    : SignInService(parent), m_store(accountsFile)
{
    m_worker.setMaxThreadCount(1);
}

LocalSignInProvider::~LocalSignInProvider()
{
    m_worker.waitForDone();
}

std::chrono::milliseconds LocalSignInProvider::throttleDelay(int failures)
{
    using namespace std::chrono_literals;
    // With freeFailures at 5, four failures cost nothing, the fifth gives 1 s, the eighth 8 s and
    // the thirteenth 256 s; from the fourteenth on, 512 s and more is cut to 5 min. Capping the
    // doublings at 16 keeps the shift within an int however long the row grows.
    if (failures < freeFailures)
        return 0ms;
    const int doublings = std::min(failures - freeFailures, 16);
    return std::min<std::chrono::milliseconds>(1000ms * (1 << doublings), 5min);
}

SignInReply *LocalSignInProvider::signIn(const QString &user, const QString &password)
{
    auto *reply = new SignInReply(this);
    const QString key = user.toCaseFolded();
    const auto delay = throttleDelay(m_failures.value(key));
    if (delay.count() > 0)
        qCInfo(lcSignIn, "Holding back the answer for \"%s\" for %lld ms after repeated failures.",
               qUtf8Printable(user), static_cast<long long>(delay.count()));

    // Timer and continuation are bound to the reply, so neither runs once it is deleted. The clock
    // is read after the delay, on this thread rather than the worker's.
    QTimer::singleShot(delay, reply, [this, reply, user, password, key] {
        QtConcurrent::run(&m_worker, [store = m_store, user, password, now = m_clock()]() mutable {
            return store.signIn(user, password, now);
        }).then(reply, [this, reply, user, key](const AccountStore::Answer &answer) {
            if (answer.outcome == SignInReply::Accepted) {
                m_failures.remove(key);
                qCInfo(lcSignIn, "Sign-in of \"%s\" accepted.", qUtf8Printable(user));
            } else {
                // Only a refusal counts towards the delay; other outcomes leave the count as it
                // was, and a success clears it.
                if (answer.outcome == SignInReply::Refused)
                    ++m_failures[key];
                qCWarning(lcSignIn, "Sign-in of \"%s\" not accepted: %s", qUtf8Printable(user),
                          qUtf8Printable(answer.reason));
            }
            reply->finish(answer.outcome, answer.reason, answer.token);
        });
    });
    return reply;
}

SignInReply *LocalSignInProvider::checkSession(const QString &token)
{
    auto *reply = new SignInReply(this);
    QtConcurrent::run(&m_worker, [store = m_store, token, now = m_clock()] {
        return store.checkSession(token, now);
    }).then(reply, [reply](const AccountStore::Answer &answer) {
        if (answer.outcome != SignInReply::Accepted)
            qCInfo(lcSignIn, "Stored session not accepted: %s", qUtf8Printable(answer.reason));
        reply->finish(answer.outcome, answer.reason);
    });
    return reply;
}
