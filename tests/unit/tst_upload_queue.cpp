#include "platform/catalog/upload_queue.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Jobs for the playlists given, in turn, owned by the test.
std::vector<std::unique_ptr<UploadJob>> jobsFor(const QList<qint64> &playlists)
{
    std::vector<std::unique_ptr<UploadJob>> jobs;
    for (qint64 playlist : playlists)
        jobs.push_back(std::make_unique<UploadJob>(playlist, u"/videos/%1.webm"_qs.arg(jobs.size())));
    return jobs;
}

// Starts every job the queue lets start now; gives them in order.
QList<UploadJob *> startAll(UploadQueue &queue)
{
    QList<UploadJob *> started;
    while (UploadJob *job = queue.startNext())
        started.append(job);
    return started;
}

} // namespace

class TestUploadQueue : public QObject {
    Q_OBJECT

private slots:
    // Runs up to its limit, in the order queued; each job that ends lets
    // the next one start, and the last ones leave nothing to start.
    void runsUpToItsLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("queued");
        QTest::newRow("one at a time") << 1 << 3;
        QTest::newRow("three of five") << 3 << 5;
        QTest::newRow("fewer queued than the limit") << 4 << 2;
        QTest::newRow("a limit below one is one") << 0 << 2;
    }

    void runsUpToItsLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, queued);
        UploadQueue queue(limit);
        const int allowed = std::max(limit, 1);
        const auto jobs = jobsFor(QList<qint64>(queued, 7));
        for (const auto &job : jobs)
            queue.append(job.get());
        QList<UploadJob *> started = startAll(queue);
        QCOMPARE(started.size(), std::min(allowed, queued));
        QCOMPARE(queue.running(), started);
        for (int i = 0; i < queued; ++i)
            QCOMPARE(jobs[i]->state(), i < started.size() ? UploadJob::Running : UploadJob::Queued);

        // As each running job ends, the next waiting one takes its place.
        int next = int(started.size());
        while (!queue.running().isEmpty()) {
            UploadJob *ending = queue.running().first();
            ending->finish(UploadJob::Done);
            queue.release(ending);
            QVERIFY(!queue.isRunning(ending));
            const QList<UploadJob *> more = startAll(queue);
            if (next < queued) {
                QCOMPARE(more, QList<UploadJob *> {jobs[next].get()});
                ++next;
            } else {
                QVERIFY(more.isEmpty());
            }
            QVERIFY(queue.running().size() <= allowed);
        }
        QCOMPARE(next, queued);
    }

    // Jobs that ended or went while they waited are passed over; a running
    // job deleted frees its place as if it had ended.
    void passesOverJobsOverOrGone()
    {
        UploadQueue queue(2);
        auto jobs = jobsFor({1, 1, 1, 1, 1});
        for (const auto &job : jobs)
            queue.append(job.get());
        jobs[0]->cancel(); // cancelled while waiting: over at once
        QCOMPARE(jobs[0]->state(), UploadJob::Cancelled);
        jobs[1].reset();
        QCOMPARE(startAll(queue), (QList<UploadJob *> {jobs[2].get(), jobs[3].get()}));

        jobs[2].reset();
        QCOMPARE(queue.running(), QList<UploadJob *> {jobs[3].get()});
        QCOMPARE(startAll(queue), QList<UploadJob *> {jobs[4].get()});
        QVERIFY(!queue.startNext());
    }

    // Cancelling reaches every job: those waiting end there and then, each
    // running one is asked to stop and its place is kept until it ends.
    void cancelAllReachesEveryJob()
    {
        UploadQueue queue(2);
        const auto jobs = jobsFor({1, 2, 3, 4});
        for (const auto &job : jobs)
            queue.append(job.get());
        const QList<UploadJob *> running = startAll(queue);
        QCOMPARE(running.size(), 2);
        QSignalSpy first(running[0], &UploadJob::cancelRequested);
        QSignalSpy second(running[1], &UploadJob::cancelRequested);
        queue.cancelAll();
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        for (const auto &job : jobs)
            QCOMPARE(job->state(), queue.isRunning(job.get()) ? UploadJob::Running : UploadJob::Cancelled);
        QVERIFY(!queue.startNext());
    }

    // A removed playlist's jobs go, running or waiting; the others stay
    // as they were, and the next of them starts in a freed place.
    void cancelsARemovedPlaylistsJobs()
    {
        UploadQueue queue(2);
        const auto jobs = jobsFor({5, 6, 5, 6, 5});
        for (const auto &job : jobs)
            queue.append(job.get());
        QCOMPARE(startAll(queue), (QList<UploadJob *> {jobs[0].get(), jobs[1].get()}));
        QSignalSpy removed(jobs[0].get(), &UploadJob::cancelRequested);
        QSignalSpy other(jobs[1].get(), &UploadJob::cancelRequested);
        queue.cancelForRemovedPlaylist(5);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(other.size(), 0);
        QCOMPARE(jobs[2]->state(), UploadJob::Cancelled);
        QCOMPARE(jobs[2]->reason(), UploadQueue::playlistRemoved());
        QCOMPARE(jobs[4]->state(), UploadJob::Cancelled);
        QCOMPARE(jobs[3]->state(), UploadJob::Queued);

        // The running one ends as its worker sees the flag.
        QVERIFY(*jobs[0]->cancelFlag());
        jobs[0]->finish(UploadJob::Cancelled);
        QCOMPARE(jobs[0]->reason(), UploadQueue::playlistRemoved());
        queue.release(jobs[0].get());
        QCOMPARE(startAll(queue), QList<UploadJob *> {jobs[3].get()});
    }

    // A lower limit stops nothing running; a higher one starts more at once.
    void aChangedLimitTakesEffectAtTheNextStart()
    {
        UploadQueue queue(3);
        const auto jobs = jobsFor({1, 1, 1, 1, 1, 1});
        for (const auto &job : jobs)
            queue.append(job.get());
        QCOMPARE(startAll(queue).size(), 3);
        queue.setLimit(1);
        queue.release(jobs[0].get());
        QVERIFY(!queue.startNext());
        QCOMPARE(queue.running().size(), 2);
        queue.setLimit(4);
        QCOMPARE(startAll(queue).size(), 2);
        QCOMPARE(queue.running().size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestUploadQueue)
#include "tst_upload_queue.moc"
