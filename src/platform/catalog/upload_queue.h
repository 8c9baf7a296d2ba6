#pragma once

#include "platform/catalog/upload_job.h"

#include <QList>
#include <QPointer>

// A backend's upload jobs waiting their turn, one running at a time. Jobs
// that end or go while they wait are passed over.
class UploadQueue {
public:
    void append(UploadJob *job) { m_waiting.append(job); }

    // The next job still waiting, now marked running; nullptr while a job
    // runs or when none waits.
    UploadJob *startNext();

    // The running job, or nullptr.
    UploadJob *running() const { return m_running; }

    // Ends the turn of job, when it is the running one (a running job
    // deleted meanwhile counts as it).
    void release(UploadJob *job);

    // Cancels every job waiting or running.
    void cancelAll();
    // Why a job whose playlist was removed ends cancelled.
    static QString playlistRemoved() { return QStringLiteral("The playlist was removed."); }
    // Cancels every job waiting or running for playlistId, which was removed.
    void cancelForRemovedPlaylist(qint64 playlistId);

private:
    QList<QPointer<UploadJob>> m_waiting;
    QPointer<UploadJob> m_running;
};
