#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

// Runs work on a thread of its own and waits for its result until deadline.
// Nothing when the deadline passes first: the thread is then left to itself,
// never waited for, and deletes itself should it ever finish. For work inside
// a library that can hang for good, so that its caller can go on.
template<typename Result>
std::optional<Result> runOrAbandon(std::function<Result()> work, const QDeadlineTimer &deadline)
{
    struct Shared {
        QMutex mutex;
        QWaitCondition finished;
        std::optional<Result> result;
    };
    const auto shared = std::make_shared<Shared>();
    QThread *thread = QThread::create([shared, work = std::move(work)] {
        Result result = work();
        const QMutexLocker lock(&shared->mutex);
        shared->result = std::move(result);
        shared->finished.wakeAll();
    });
    thread->start();
    {
        const QMutexLocker lock(&shared->mutex);
        while (!shared->result && shared->finished.wait(&shared->mutex, deadline)) { }
        if (!shared->result) {
            // The thread cannot have finished while the lock is held, so the
            // connection is in place before it can.
            if (QCoreApplication::instance())
                thread->moveToThread(QCoreApplication::instance()->thread());
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            return std::nullopt;
        }
    }
    thread->wait();
    delete thread;
    return std::move(shared->result);
}
