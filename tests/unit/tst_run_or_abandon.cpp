#include "platform/catalog/run_or_abandon.h"

#include <QAtomicInt>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QtConcurrent>

#include <memory>

class TestRunOrAbandon : public QObject {
    Q_OBJECT

private slots:
    void givesTheResultOfWorkThatEnds()
    {
        QThread *caller = QThread::currentThread();
        const auto result = runOrAbandon<bool>([caller] { return QThread::currentThread() != caller; },
                                               QDeadlineTimer(std::chrono::seconds(30)));
        QVERIFY(result.has_value());
        QVERIFY2(*result, "the work ran on the caller's thread");
    }

    // Work that hangs past the deadline is left running; once it does end,
    // its thread goes away on its own.
    void leavesHungWorkBehind()
    {
        // On the heap: the work may outlive this function should it fail.
        struct Sync {
            QSemaphore started;
            QSemaphore release;
            QAtomicInt ended;
            QPointer<QThread> worker;
        };
        const auto sync = std::make_shared<Sync>();
        const auto work = [sync] {
            sync->worker = QThread::currentThread();
            sync->started.release();
            // Bounded, so that a broken runOrAbandon fails the test rather than hangs it.
            sync->release.tryAcquire(1, 30000);
            sync->ended.storeRelease(1);
            return 1;
        };
        // Called from a pool thread, as the catalogs do: one without an event
        // loop, where the abandoned thread could never be deleted.
        const auto result = QtConcurrent::run([work] {
                                return runOrAbandon<int>(work, QDeadlineTimer(std::chrono::milliseconds(50)));
                            }).result();
        QVERIFY(!result.has_value());
        QVERIFY2(!sync->ended.loadAcquire(), "the caller waited for the hung work");
        QVERIFY(sync->started.tryAcquire(1, 30000));
        QVERIFY(sync->worker);

        sync->release.release();
        QTRY_VERIFY_WITH_TIMEOUT(sync->ended.loadAcquire(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(sync->worker.isNull(), 30000);
    }
};

QTEST_GUILESS_MAIN(TestRunOrAbandon)
#include "tst_run_or_abandon.moc"
