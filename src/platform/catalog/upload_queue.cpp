/*
 * Moves jobs from the waiting list to the running list in the order they were appended.
 * startNext() fills one place per call, and a job keeps its place, even once it is over, until
 * release() is called for it or it is deleted.
 */
#include "platform/catalog/upload_queue.h"

void UploadQueue::dropGone()
{
    m_running.removeIf([](const QPointer<UploadJob> &job) { return !job; });
}

UploadJob *UploadQueue::startNext()
{
    dropGone();
    if (m_running.size() >= m_limit)
        return nullptr;
    while (!m_waiting.isEmpty()) {
        UploadJob *job = m_waiting.takeFirst();
        // Cancelling a waiting job does not take it out of m_waiting, so jobs that are over, or
        // deleted, are discarded here.
        if (job && !job->isOver()) {
            // Listed before setRunning(), whose changed signal may lead a listener to ask
            // isRunning().
            m_running.append(job);
            job->setRunning();
            return job;
        }
    }
    return nullptr;
}

QList<UploadJob *> UploadQueue::running() const
{
    QList<UploadJob *> jobs;
    for (const QPointer<UploadJob> &job : m_running) {
        if (job)
            jobs.append(job);
    }
    return jobs;
}

bool UploadQueue::isRunning(const UploadJob *job) const
{
    return job && std::any_of(m_running.cbegin(), m_running.cend(), [job](const QPointer<UploadJob> &running) {
               return running == job;
           });
}

void UploadQueue::release(UploadJob *job)
{
    m_running.removeIf([job](const QPointer<UploadJob> &running) { return !running || running == job; });
}

void UploadQueue::cancelForRemovedPlaylist(qint64 playlistId)
{
    // Cancelling may end a job at once, and its end may start the next:
    // each list is gone through as it was.
    const QList<QPointer<UploadJob>> jobs = m_waiting + m_running;
    for (const QPointer<UploadJob> &job : jobs) {
        if (job && job->playlistId() == playlistId)
            job->cancel(playlistRemoved());
    }
}

void UploadQueue::cancelAll()
{
    const QList<QPointer<UploadJob>> jobs = m_waiting + m_running;
    for (const QPointer<UploadJob> &job : jobs) {
        if (job)
            job->cancel();
    }
}
