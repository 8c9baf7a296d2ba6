/*
 * Answers each TLS connection with one canned reply and then hangs up. The constructor loads the
 * certificate and key from the fixtures folder, and serve() reads a request, looks its path up in
 * m_responses and writes the result. The lookup happens per request, so a response set while the
 * server is running counts from the next request on. clientConfiguration() adds the same
 * certificate as a trusted authority, which is why both ends read it through testCertificate().
 */
#include "test_https_server.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>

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

TestHttpsServer::TestHttpsServer(QObject *parent) : QObject(parent)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(testCertificate());
    configuration.setPrivateKey(QSslKey(readFixture("test-server.key"), QSsl::Rsa, QSsl::Pem));
    // The server asks its clients for no certificate; clients still verify the server's.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Empties the queue, so connections that arrived together are all served.
        while (m_server.hasPendingConnections()) {
            if (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                serve(socket);
        }
    });
}

bool TestHttpsServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Port 0 lets the system choose, so the real port is read back here for baseUrl().
    m_port = m_server.serverPort();
    return true;
}

void TestHttpsServer::close()
{
    m_server.close();
}

QUrl TestHttpsServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_port));
}

void TestHttpsServer::setResponse(const QString &path, const Response &response)
{
    m_responses.insert(path, response);
}

QSslConfiguration TestHttpsServer::clientConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(testCertificate());
    return configuration;
}

void TestHttpsServer::serve(QSslSocket *socket)
{
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // Peeking leaves the bytes in the socket, so a head that comes in pieces is seen whole on
        // a later readyRead.
        const QByteArray head = socket->peek(socket->bytesAvailable());
        if (!head.contains("\r\n\r\n"))
            return;
        socket->readAll();
        ++m_requestCount;
        // "GET /a.json HTTP/1.1" splits into three parts, of which the middle one, "/a.json", is
        // the key; a query string stays part of it.
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
        const Response response = m_responses.value(path, Response {404, "not found", {}});

        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\n";
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (!response.location.isEmpty())
            reply += "Location: " + response.location + "\r\n";
        reply += "Connection: close\r\n\r\n" + response.body;
        socket->write(reply);
        // Closes only after the written reply has gone out; the disconnected signal then deletes
        // the socket.
        socket->disconnectFromHost();
    });
}
