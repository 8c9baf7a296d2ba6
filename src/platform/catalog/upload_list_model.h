#pragma once

#include "platform/catalog/upload_job.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The upload jobs of a catalog service, oldest first; role "job" is the
// UploadJob itself, the others mirror its properties for delegates. Jobs
// that are over stay until dismissed or cleared. The summary (how many run,
// how many wait, their progress) is what a glance at every upload shows.
class UploadListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Upload lists come from the catalog service.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int running READ running NOTIFY summaryChanged)
    Q_PROPERTY(int waiting READ waiting NOTIFY summaryChanged)
    // Jobs running or waiting: what leaving the app would cut short.
    Q_PROPERTY(int underWay READ underWay NOTIFY summaryChanged)
    // Jobs that are done, failed or cancelled.
    Q_PROPERTY(int finished READ finished NOTIFY summaryChanged)
    // Of those, the ones that failed.
    Q_PROPERTY(int failed READ failed NOTIFY summaryChanged)
    // The part sent (0 to 1) of every job running or waiting, by bytes; a
    // job that has not started counts its file's size.
    Q_PROPERTY(double progress READ progress NOTIFY summaryChanged)

public:
    enum Role { JobRole = Qt::UserRole, PlaylistIdRole, TitleRole, StateRole, ProgressRole, ReasonRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(UploadJob *job);
    // Drops a job that is over (a dismissed failure, say).
    Q_INVOKABLE void dismiss(UploadJob *job);
    // Drops every job that is over.
    Q_INVOKABLE void clearFinished();
    QList<UploadJob *> jobs() const;
    // Gives every job of playlistId the playlist's title (a new one after a rename).
    void namePlaylist(qint64 playlistId, const QString &title);

    int running() const { return m_running; }
    int waiting() const { return m_waiting; }
    int underWay() const { return m_running + m_waiting; }
    int finished() const { return m_finished; }
    int failed() const { return m_failed; }
    double progress() const { return m_progress; }

signals:
    void countChanged();
    void summaryChanged();

private:
    void summarise();

    QList<QPointer<UploadJob>> m_jobs;
    QHash<const UploadJob *, qint64> m_sizes; // files' sizes, for jobs that have not started
    int m_running = 0;
    int m_waiting = 0;
    int m_finished = 0;
    int m_failed = 0;
    double m_progress = 0;
};
