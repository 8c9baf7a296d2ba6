#pragma once

#include "app/instance_lock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

// One app per user on a desktop: two would each rewrite the upload journal
// and the catalog's queue from their own memory. The first launch holds a
// lock in the app-data folder and listens on a local socket named after
// that folder; a later launch finds the lock held, asks the first to show
// its window, and ends. A process that died holds no lock any more, and
// its socket is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum Outcome {
        First,     // this process is the one instance
        Raised,    // another one runs and was asked to show its window
        Unanswered // another one holds the lock but could not be asked
    };

    static constexpr int answerTimeoutMs = 10'000;

    // folder: the per-user app-data folder.
    explicit SingleInstance(QString folder, QObject *parent = nullptr);

    static QString defaultFolder();

    Outcome claim();

signals:
    // A later launch asked for this instance's window.
    void raiseRequested();

private:
    bool listen();
    bool askToRaise();

    const QString m_folder;
    const QString m_serverName;
    InstanceLock m_lock;
    QLocalServer m_server;
};
