#pragma once

#include "test_https_server.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>

// The PeerTube-compatible test server (tests/servers/peertube: express,
// @node-oauth/oauth2-server and @uploadx/core pinned in third_party/), run
// by Node.js on 127.0.0.1, over HTTPS with the test certificate or over
// plain HTTP; it answers only to the host name "localhost". Its /test
// routes tell what happened and set up what comes next.
class PeerTubeTestServer {
public:
    PeerTubeTestServer() = default;
    PeerTubeTestServer(const PeerTubeTestServer &) = delete;
    PeerTubeTestServer &operator=(const PeerTubeTestServer &) = delete;
    ~PeerTubeTestServer() { stop(); }

    bool start(bool tls)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TLS"), tls ? QStringLiteral("1") : QStringLiteral("0"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("node"),
                        {QStringLiteral(QUORVELL_SOURCE_DIR "/tests/servers/peertube/peertube_server.mjs")});
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("INSTANCE "))
            return false;
        m_instance = QUrl(QString::fromUtf8(line.mid(9)));
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // https://localhost:PORT or http://localhost:PORT
    QUrl instance() const { return m_instance; }

    // GET /test/state: the server's own account of what happened.
    QJsonObject state() { return call("GET", QStringLiteral("/test/state"), {}); }

    // POSTs body to one of the /test routes and gives the answer.
    QJsonObject post(const QString &path, const QJsonObject &body = {}) { return call("POST", path, body); }

private:
    QJsonObject call(const QByteArray &verb, const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(m_instance.resolved(QUrl(path)));
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply =
                verb == "GET" ? m_network.get(request) : m_network.post(request, QJsonDocument(body).toJson());
        QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            qWarning("Test server %s %s: %s", verb.constData(), qPrintable(path), qPrintable(reply->errorString()));
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QProcess m_process;
    QUrl m_instance;
    QNetworkAccessManager m_network;
};
