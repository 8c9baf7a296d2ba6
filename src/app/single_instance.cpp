#include "app/single_instance.h"

#include "platform/services/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace {

constexpr char raiseMessage[] = "raise\n";

// The folder is the user's own, so its name makes the socket's name per user
// (a local server's name is machine-wide on some systems).
QString serverNameOf(const QString &folder)
{
    const QByteArray digest =
            QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("quorvell-admin-") + QString::fromLatin1(digest.left(24));
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_serverName(serverNameOf(m_folder)),
      m_lock(QDir(m_folder).filePath(QStringLiteral("instance.lock")))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server.nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
                if (!caller->canReadLine())
                    return;
                if (caller->readLine(64) == raiseMessage)
                    emit raiseRequested();
                caller->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

SingleInstance::Outcome SingleInstance::claim()
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        qCWarning(lcServices, "No app-data folder for the instance lock; not checking for another instance.");
        return First;
    }
    switch (m_lock.tryLock()) {
    case InstanceLock::Taken:
        // Listening waits for the event loop, so that it does not hold up the
        // window: a later launch that finds the lock held asks again until
        // this one answers.
        QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!listen())
                        qCWarning(lcServices, "Later launches cannot reach this instance: %s",
                                  qUtf8Printable(m_server.errorString()));
                },
                Qt::QueuedConnection);
        return First;
    case InstanceLock::Unusable:
        qCWarning(lcServices, "The instance lock in %s cannot be taken (%s); not checking for another instance.",
                  qUtf8Printable(QDir::toNativeSeparators(m_folder)), qUtf8Printable(m_lock.problem()));
        return First;
    case InstanceLock::Held:
        break;
    }
    return askToRaise() ? Raised : Unanswered;
}

bool SingleInstance::listen()
{
    // Holding the lock, this process is the only one that may listen: a
    // socket still there is a dead instance's.
    QLocalServer::removeServer(m_serverName);
    return m_server.listen(m_serverName);
}

bool SingleInstance::askToRaise()
{
    // The holder may have just taken the lock and not be listening yet.
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            QLocalSocket::LocalSocketError error = socket.error();
            if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError) {
                // Not listening yet: ask again shortly, until the time is up.
                QThread::msleep(50);
                continue;
            }
            break;
        }
        socket.write(raiseMessage);
        if (socket.waitForBytesWritten(answerTimeoutMs) || socket.bytesToWrite() == 0) {
            // The holder closes the connection once it has read the message.
            socket.waitForDisconnected(answerTimeoutMs);
            return true;
        }
        break;
    }
    qCWarning(lcServices, "Another instance holds the lock in %s but does not answer.",
              qUtf8Printable(QDir::toNativeSeparators(m_folder)));
    return false;
}
