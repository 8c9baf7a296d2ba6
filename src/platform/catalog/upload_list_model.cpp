/*
 * Keeps the rows of the upload list and a running summary over them. Each appended job is watched:
 * its changed signal refreshes its row and leads to summarise(), which recounts the whole list and
 * tells its listeners only when a figure moved. Rows hold guarded pointers, so a job deleted
 * elsewhere leaves an empty row behind until clearFinished() takes it out. Removing a row here
 * also schedules the job itself for deletion.
 */
#include "platform/catalog/upload_list_model.h"

#include <QFileInfo>

int UploadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_jobs.size());
}

QVariant UploadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_jobs.size() || !m_jobs.at(index.row()))
        return {};
    const UploadJob *job = m_jobs.at(index.row());
    switch (role) {
    case JobRole:
        return QVariant::fromValue(const_cast<UploadJob *>(job));
    case PlaylistIdRole:
        return job->playlistId();
    case TitleRole:
        return job->title();
    case StateRole:
        return job->state();
    case ProgressRole:
        return job->progress();
    case ReasonRole:
        return job->reason();
    default:
        return {};
    }
}

QHash<int, QByteArray> UploadListModel::roleNames() const
{
    return {{JobRole, "job"},     {PlaylistIdRole, "playlistId"}, {TitleRole, "title"},
            {StateRole, "state"}, {ProgressRole, "progress"},     {ReasonRole, "reason"}};
}

void UploadListModel::append(UploadJob *job)
{
    const int row = int(m_jobs.size());
    beginInsertRows({}, row, row);
    m_jobs.append(job);
    endInsertRows();
    connect(job, &UploadJob::changed, this, [this, job] {
        // The row is looked up each time, because removals shift it. A job already dismissed but
        // not yet deleted gives -1 and touches no row.
        const qsizetype at = m_jobs.indexOf(job);
        if (at >= 0)
            emit dataChanged(index(int(at)), index(int(at)));
        summarise();
    });
    // A job may go without being dismissed (its service went first).
    connect(job, &QObject::destroyed, this, [this, job] {
        // The address serves only as a key here. Dropping it keeps a later job allocated at the
        // same address from inheriting this one's file size.
        m_sizes.remove(job);
        summarise();
    });
    emit countChanged();
    summarise();
}

void UploadListModel::dismiss(UploadJob *job)
{
    const qsizetype at = m_jobs.indexOf(job);
    if (at < 0 || !job->isOver())
        return;
    beginRemoveRows({}, int(at), int(at));
    m_jobs.removeAt(at);
    endRemoveRows();
    // Deletion waits for the event loop, so code further up the call stack that is still using the
    // job can finish.
    job->deleteLater();
    emit countChanged();
    summarise();
}

void UploadListModel::clearFinished()
{
    // Going from the last row to the first keeps the positions still to be visited valid after a
    // removal.
    for (qsizetype at = m_jobs.size() - 1; at >= 0; --at) {
        UploadJob *job = m_jobs.at(at);
        if (job && !job->isOver())
            continue;
        beginRemoveRows({}, int(at), int(at));
        m_jobs.removeAt(at);
        endRemoveRows();
        if (job)
            job->deleteLater();
    }
    emit countChanged();
    summarise();
}

QList<UploadJob *> UploadListModel::jobs() const
{
    QList<UploadJob *> jobs;
    for (const QPointer<UploadJob> &job : m_jobs)
        if (job)
            jobs.append(job);
    return jobs;
}

void UploadListModel::namePlaylist(qint64 playlistId, const QString &title)
{
    for (UploadJob *job : jobs())
        if (job->playlistId() == playlistId)
            job->setPlaylistTitle(title);
}

void UploadListModel::summarise()
{
    int running = 0;
    int waiting = 0;
    int finished = 0;
    int failed = 0;
    qint64 done = 0;
    qint64 total = 0;
    for (const QPointer<UploadJob> &job : std::as_const(m_jobs)) {
        if (!job)
            continue;
        if (job->isOver()) {
            ++finished;
            failed += job->state() == UploadJob::Failed ? 1 : 0;
            continue;
        }
        ++(job->state() == UploadJob::Running ? running : waiting);
        // Before its first progress a job knows no total: its file's size
        // stands in, read once.
        qint64 size = job->bytesTotal();
        if (size <= 0) {
            auto known = m_sizes.constFind(job.get());
            if (known == m_sizes.cend())
                known = m_sizes.insert(job.get(), QFileInfo(job->file()).size());
            size = *known;
        }
        // With one job at 50 of 100 bytes and another waiting with a file of 300, done is 50 and
        // total 400, so progress is 0.125. A file whose size reads as 0 adds nothing to either
        // sum.
        done += std::min(job->bytesDone(), size);
        total += size;
    }
    const double progress = total > 0 ? double(done) / double(total) : 0.0;
    // A job also emits changed for things the summary leaves out, such as its playlist's title,
    // and those end here.
    if (running == m_running && waiting == m_waiting && finished == m_finished && failed == m_failed
        && progress == m_progress)
        return;
    m_running = running;
    m_waiting = waiting;
    m_finished = finished;
    m_failed = failed;
    m_progress = progress;
    emit summaryChanged();
}
