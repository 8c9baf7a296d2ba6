#pragma once

#include "platform/catalog/upload_job.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The upload jobs of a catalog service, oldest first; role "job" is the
// UploadJob itself, the others mirror its properties for delegates.
class UploadListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Upload lists come from the catalog service.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { JobRole = Qt::UserRole, PlaylistIdRole, TitleRole, StateRole, ProgressRole, ReasonRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(UploadJob *job);
    // Drops a job that is over (a dismissed failure, say).
    Q_INVOKABLE void dismiss(UploadJob *job);

signals:
    void countChanged();

private:
    QList<QPointer<UploadJob>> m_jobs;
};
