#pragma once

#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUrl>

#include <memory>

// A tiny HTTPS server on 127.0.0.1 for tests, answering GET requests from a
// table of canned responses (404 for any other path). Its certificate is
// the self-signed one in tests/fixtures/tls; clients under test trust it
// through clientConfiguration(). Made with Plain, it speaks plain HTTP.
class TestHttpsServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as the Location header when set
        // When set, the body is this many bytes made as they are sent
        // (never held whole), declared in Content-Length or, without
        // declaredLength, ended by closing the connection.
        qint64 streamedBytes = 0;
        bool declaredLength = true;
        bool cacheable = false; // sent with "Cache-Control: max-age=3600"
    };

    enum Security { Tls, Plain };

    explicit TestHttpsServer(QObject *parent = nullptr) : TestHttpsServer(Tls, parent) { }
    explicit TestHttpsServer(Security security, QObject *parent = nullptr);

    // Listens on 127.0.0.1, on port when given, else on a free one.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    void setResponse(const QString &path, const Response &response);
    void clearResponses() { m_responses.clear(); }
    int requestCount() const { return m_requestCount; }
    // The head (request line and header fields) of the last request.
    QByteArray lastRequestHead() const { return m_lastRequestHead; }
    // The bytes of streamed bodies handed to connections so far.
    qint64 streamedBytesSent() const { return m_streamedBytesSent; }

    static QSslConfiguration clientConfiguration();

private:
    void serve(QTcpSocket *socket);
    void stream(QTcpSocket *socket, qint64 bytes);

    const Security m_security;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, Response> m_responses;
    quint16 m_port = 0;
    int m_requestCount = 0;
    QByteArray m_lastRequestHead;
    qint64 m_streamedBytesSent = 0;
};
