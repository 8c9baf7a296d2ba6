/*
 * Answers HTTP requests on the loopback address with canned responses, over TLS or plain TCP. The
 * constructor picks the kind of server once; from there both kinds share one path, as an accepted
 * TLS socket is used as a plain QTcpSocket. Each connection gets one answer, chosen by the
 * request's path when its head is complete, and is then closed. Large made-up bodies go out in
 * small blocks, paced by how fast the client reads.
 */
#include "test_https_server.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>

#include <algorithm>
#include <memory>

namespace {

QByteArray readFixture(const char *name)
{
    QFile file(QStringLiteral(QUORVELL_FIXTURES_DIR "/tls/") + QLatin1StringView(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslCertificate testCertificate()
{
    return QSslCertificate(readFixture("test-server.crt"), QSsl::Pem);
}

} // namespace

TestHttpsServer::TestHttpsServer(Security security, QObject *parent) : QObject(parent), m_security(security)
{
    if (security == Tls) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(testCertificate());
        configuration.setPrivateKey(QSslKey(readFixture("test-server.key"), QSsl::Rsa, QSsl::Pem));
        // The server asks clients for no certificate; this does not loosen how a client checks the
        // server's.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // With TLS, a socket is queued as pending only after its handshake, so serve() gets one ready
    // for HTTP. The loop empties the queue in case several wait.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_server->hasPendingConnections()) {
            if (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        }
    });
}

bool TestHttpsServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free one, so the port is read back afterwards.
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void TestHttpsServer::close()
{
    m_server->close();
}

QUrl TestHttpsServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(m_security == Tls ? u"https"_qs : u"http"_qs).arg(m_port));
}

void TestHttpsServer::setResponse(const QString &path, const Response &response)
{
    m_responses.insert(path, response);
}

QSslConfiguration TestHttpsServer::clientConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, so the client's usual certificate checks stay on.
    configuration.addCaCertificate(testCertificate());
    return configuration;
}

void TestHttpsServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // Peeking leaves a partial head in the socket, so the next readyRead sees it again from
        // its start.
        const QByteArray head = socket->peek(socket->bytesAvailable());
        if (!head.contains("\r\n\r\n"))
            return;
        socket->readAll();
        ++m_requestCount;
        m_lastRequestHead = head.left(head.indexOf("\r\n\r\n"));
        // "GET /a?b=1 HTTP/1.1" gives the path "/a?b=1": a response must be registered with its
        // query, or the answer is 404.
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
        const Response response = m_responses.value(path, Response {404, "not found", {}});

        const qint64 length = response.streamedBytes > 0 ? response.streamedBytes : response.body.size();
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\n";
        // Without a length, the client can tell the body's end only by the close.
        if (response.declaredLength)
            reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!response.location.isEmpty())
            reply += "Location: " + response.location + "\r\n";
        if (response.cacheable)
            reply += "Cache-Control: max-age=3600\r\n";
        reply += "Connection: close\r\n\r\n";
        if (response.streamedBytes > 0) {
            socket->write(reply);
            stream(socket, response.streamedBytes);
            return;
        }
        socket->write(reply + response.body);
        socket->disconnectFromHost();
    });
}

void TestHttpsServer::stream(QTcpSocket *socket, qint64 bytes)
{
    // Only a little is queued at a time: what was sent is what the client took.
    static const QByteArray block(64 * 1024, 'x');
    // Shared by the copies of pump that the connections keep after this function returns.
    auto left = std::make_shared<qint64>(bytes);
    auto *tls = qobject_cast<QSslSocket *>(socket);
    // Over TLS, bytes wait in two places: not yet encrypted, and encrypted but not yet written.
    const auto queued = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
    const auto pump = [this, socket, left, queued] {
        // Tops the queue up to about 256 KiB. For 150000 bytes the blocks are 65536, 65536 and
        // 18928.
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState && queued() < 4 * block.size()) {
            const qint64 size = std::min<qint64>(*left, block.size());
            socket->write(block.constData(), size);
            *left -= size;
            m_streamedBytesSent += size;
        }
        if (*left == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    if (tls)
        connect(tls, &QSslSocket::encryptedBytesWritten, socket, pump);
    pump();
}
