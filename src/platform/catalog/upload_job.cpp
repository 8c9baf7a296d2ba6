#include "platform/catalog/upload_job.h"

#include <QFileInfo>

UploadJob::UploadJob(qint64 playlistId, const QString &file, QObject *parent)
    : QObject(parent), m_playlistId(playlistId), m_file(file), m_title(QFileInfo(file).completeBaseName())
{
    m_clock.start();
}

QString UploadJob::fileName() const
{
    return QFileInfo(m_file).fileName();
}

void UploadJob::setPlaylistTitle(const QString &title)
{
    if (title == m_playlistTitle)
        return;
    m_playlistTitle = title;
    emit changed();
}

void UploadJob::cancel()
{
    cancel(QStringLiteral("Cancelled."));
}

void UploadJob::cancel(const QString &reason)
{
    if (isOver())
        return;
    *m_cancel = true;
    m_cancelReason = reason;
    // A job that has not started yet ends here; a running one when its
    // worker sees the flag.
    if (m_state == Queued)
        finish(Cancelled, reason);
    else
        emit cancelRequested();
}

void UploadJob::setRunning()
{
    m_state = Running;
    emit changed();
}

void UploadJob::setProgress(qint64 done, qint64 total)
{
    if (isOver())
        return;
    m_done = done;
    m_total = total;
    m_rate.add(m_clock.elapsed(), done);
    emit changed();
}

void UploadJob::setReason(const QString &reason)
{
    if (isOver() || reason == m_reason)
        return;
    m_reason = reason;
    // The rate after a wait is measured from its end, not over the stall.
    if (!reason.isEmpty())
        m_rate.clear();
    emit changed();
}

void UploadJob::finish(State state, const QString &reason)
{
    if (isOver())
        return;
    m_state = state;
    // Its worker knows only that it stopped; why it was asked to is here.
    m_reason = state == Cancelled && !m_cancelReason.isEmpty() ? m_cancelReason : reason;
    if (state == Done)
        m_done = m_total;
    emit changed();
    emit finished();
}
