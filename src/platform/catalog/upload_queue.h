#pragma once

#include "platform/catalog/upload_job.h"

#include <QList>
#include <QPointer>

// A backend's upload jobs waiting their turn, up to a limit of them running
// at once. Jobs that end or go while they wait are passed over.
class UploadQueue {
public:
    // limit: how many jobs run at once, at least one.
    explicit UploadQueue(int limit = 1) { setLimit(limit); }

    int limit() const { return m_limit; }
    // A lower limit stops no running job: the queue waits for enough of
    // them to end before it starts another.
    void setLimit(int limit) { m_limit = std::max(limit, 1); }

    void append(UploadJob *job) { m_waiting.append(job); }

    // The next job still waiting, now marked running; nullptr while as many
    // jobs run as the limit allows, or when none waits.
    UploadJob *startNext();

    // The jobs running, in the order they started (a running job deleted
    // meanwhile is left out).
    QList<UploadJob *> running() const;
    bool isRunning(const UploadJob *job) const;

    // Ends the turn of job, when it is a running one; a running job deleted
    // meanwhile is forgotten too.
    void release(UploadJob *job);

    // Cancels every job waiting or running.
    void cancelAll();
    // Why a job whose playlist was removed ends cancelled.
    static QString playlistRemoved() { return QStringLiteral("The playlist was removed."); }
    // Cancels every job waiting or running for playlistId, which was removed.
    void cancelForRemovedPlaylist(qint64 playlistId);

private:
    // Forgets running jobs that were deleted.
    void dropGone();

    int m_limit = 1;
    QList<QPointer<UploadJob>> m_waiting;
    QList<QPointer<UploadJob>> m_running;
};
