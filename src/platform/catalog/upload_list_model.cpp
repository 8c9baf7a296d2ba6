/*
 * Jobs are shown as rows in the order they were appended, and each job's changed() signal is
 * turned into dataChanged() for its row. The list holds guarded pointers, so a job deleted
 * elsewhere leaves an empty row instead of a dangling one.
 */
#include "platform/catalog/upload_list_model.h"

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
        // The row is looked up at each change because dismissing an earlier job shifts the later
        // ones up; a job already removed gives -1.
        const qsizetype at = m_jobs.indexOf(job);
        if (at >= 0)
            emit dataChanged(index(int(at)), index(int(at)));
    });
    emit countChanged();
}

void UploadListModel::dismiss(UploadJob *job)
{
    const qsizetype at = m_jobs.indexOf(job);
    if (at < 0 || !job->isOver())
        return;
    beginRemoveRows({}, int(at), int(at));
    m_jobs.removeAt(at);
    endRemoveRows();
    // Deletion waits for the event loop, so a handler still working with the job can return first.
    job->deleteLater();
    emit countChanged();
}
