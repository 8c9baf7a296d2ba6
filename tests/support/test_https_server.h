#pragma once

#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUrl>

// A tiny HTTPS server on 127.0.0.1 for tests, answering GET requests from a
// table of canned responses (404 for any other path). Its certificate is
// the self-signed one in tests/fixtures/tls; clients under test trust it
// through clientConfiguration().
class TestHttpsServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as the Location header when set
    };

    explicit TestHttpsServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1, on port when given, else on a free one.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    void setResponse(const QString &path, const Response &response);
    void clearResponses() { m_responses.clear(); }
    int requestCount() const { return m_requestCount; }

    static QSslConfiguration clientConfiguration();

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QHash<QString, Response> m_responses;
    quint16 m_port = 0;
    int m_requestCount = 0;
};
