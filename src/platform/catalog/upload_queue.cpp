#include "platform/catalog/upload_queue.h"

UploadJob *UploadQueue::startNext()
{
    if (m_running)
        return nullptr;
    while (!m_waiting.isEmpty()) {
        UploadJob *job = m_waiting.takeFirst();
        if (job && !job->isOver()) {
            m_running = job;
            job->setRunning();
            return job;
        }
    }
    return nullptr;
}

void UploadQueue::release(UploadJob *job)
{
    if (m_running == job)
        m_running = nullptr;
}

void UploadQueue::cancelForRemovedPlaylist(qint64 playlistId)
{
    for (const QPointer<UploadJob> &job : std::as_const(m_waiting)) {
        if (job && job->playlistId() == playlistId)
            job->cancel(playlistRemoved());
    }
    if (m_running && m_running->playlistId() == playlistId)
        m_running->cancel(playlistRemoved());
}

void UploadQueue::cancelAll()
{
    for (const QPointer<UploadJob> &job : std::as_const(m_waiting)) {
        if (job)
            job->cancel();
    }
    if (m_running)
        m_running->cancel();
}
