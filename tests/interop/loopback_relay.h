#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay on 127.0.0.1 in front of the real server, for what the server
// does only when a connection or a client misbehaves. Requests come through
// as if sent to the server directly (it answers only to its own name), and
// the relay can
// - say they come from another address (X-Forwarded-For, which the server
//   trusts from loopback), so that a rate limit hits that address only;
// - once a number of bytes have gone towards the server, cut the client
//   off in the middle of its request but keep the server's side of that
//   connection open: the server still waits for the rest and holds the
//   upload locked. The held connection is let go once the server has
//   answered 423 Locked to the client's next request.
class LoopbackRelay : public QObject {
public:
    explicit LoopbackRelay(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRelay::accept);
        m_server.listen(QHostAddress::LocalHost);
    }

    void forwardFor(const QByteArray &address) { m_forwardedFor = address; }
    void cutAfter(qint64 bytes) { m_cutAfter = bytes; }

    quint16 port() const { return m_server.serverPort(); }
    int lockedAnswers() const { return m_lockedAnswers; }
    bool cut() const { return m_cut; }

private:
    QByteArray hostLine(quint16 port) const { return "\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n"; }

    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(this); // outlives the client when held
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
            QPointer<QTcpSocket> clientSide(client);
            connect(client, &QTcpSocket::readyRead, this, [this, client, upstream] {
                QByteArray bytes = client->readAll();
                // Headers come in one piece at the start of each request; a
                // body made of video never holds this line.
                QByteArray host = hostLine(m_target);
                if (!m_forwardedFor.isEmpty())
                    host += "X-Forwarded-For: " + m_forwardedFor + "\r\n";
                bytes.replace(hostLine(port()), host);
                upstream->write(bytes);
                m_towardsServer += bytes.size();
                if (m_cutAfter >= 0 && !m_cut && m_towardsServer > m_cutAfter) {
                    m_cut = true;
                    m_held = upstream;
                    client->abort();
                }
            });
            connect(client, &QTcpSocket::disconnected, this, [this, upstream] {
                if (upstream != m_held)
                    upstream->disconnectFromHost();
            });
            connect(upstream, &QTcpSocket::readyRead, this, [this, upstream, clientSide] {
                const QByteArray bytes = upstream->readAll();
                if (upstream == m_held)
                    return;
                if (bytes.contains("HTTP/1.1 423 ")) {
                    ++m_lockedAnswers;
                    if (m_held) {
                        m_held->abort();
                        m_held->deleteLater();
                        m_held = nullptr;
                    }
                }
                if (clientSide)
                    clientSide->write(bytes);
            });
            connect(upstream, &QTcpSocket::disconnected, this, [upstream, clientSide] {
                if (clientSide)
                    clientSide->disconnectFromHost();
                upstream->deleteLater();
            });
        }
    }

    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_forwardedFor;
    qint64 m_cutAfter = -1;
    qint64 m_towardsServer = 0;
    bool m_cut = false;
    QPointer<QTcpSocket> m_held;
    int m_lockedAnswers = 0;
};
