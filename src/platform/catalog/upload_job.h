#pragma once

#include "platform/catalog/transfer_rate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

// One video being sent to a playlist. The catalog service's queue owns it,
// so it goes on when the screen that started it closes; any screen can show
// it through the service's uploads model.
class UploadJob : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Upload jobs come from the catalog service.")

    Q_PROPERTY(qint64 playlistId READ playlistId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // The file's name without its folder, as people recognise it.
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    // The title of the playlist it goes to, once the service has looked it
    // up; empty until then (or when it cannot be found).
    Q_PROPERTY(QString playlistTitle READ playlistTitle NOTIFY changed)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(qint64 bytesDone READ bytesDone NOTIFY changed)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    // Bytes per second over the last few seconds while it runs and moves;
    // 0 while it waits (a reason says why) or does not run.
    Q_PROPERTY(double rate READ rate NOTIFY changed)

public:
    enum State { Queued, Running, Done, Failed, Cancelled };
    Q_ENUM(State)

    UploadJob(qint64 playlistId, const QString &file, QObject *parent = nullptr);

    qint64 playlistId() const { return m_playlistId; }
    QString file() const { return m_file; }
    QString title() const { return m_title; }
    QString fileName() const;
    QString playlistTitle() const { return m_playlistTitle; }
    State state() const { return m_state; }
    double progress() const { return m_total > 0 ? double(m_done) / double(m_total) : 0.0; }
    qint64 bytesDone() const { return m_done; }
    qint64 bytesTotal() const { return m_total; }
    QString reason() const { return m_reason; }
    double rate() const { return m_state == Running && m_reason.isEmpty() ? m_rate.bytesPerSecond() : 0.0; }
    bool isOver() const { return m_state == Done || m_state == Failed || m_state == Cancelled; }

    // Asks the job to stop; a job that is over stays as it is.
    Q_INVOKABLE void cancel();
    // The same, for a reason other than being asked ("The playlist was
    // removed."): the job ends cancelled with that reason.
    void cancel(const QString &reason);
    // Read from the worker that carries the job out.
    std::shared_ptr<std::atomic_bool> cancelFlag() const { return m_cancel; }

    // For the service that runs the job.
    void setRunning();
    void setProgress(qint64 done, qint64 total);
    void setPlaylistTitle(const QString &title);
    // Why a running job is not moving ("Waiting for the server"), or empty.
    void setReason(const QString &reason);
    void finish(State state, const QString &reason = {});

signals:
    void changed();
    void finished();
    // A running job was asked to stop; the service that runs it ends it.
    void cancelRequested();

private:
    qint64 m_playlistId;
    QString m_file;
    QString m_title;
    QString m_playlistTitle;
    State m_state = Queued;
    qint64 m_done = 0;
    qint64 m_total = 0;
    QString m_reason;
    QString m_cancelReason;
    QElapsedTimer m_clock;
    TransferRate m_rate;
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
};
