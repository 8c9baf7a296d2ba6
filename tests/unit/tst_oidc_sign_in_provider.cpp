#include "log_capture.h"
#include "platform/oidc_sign_in_provider.h"
#include "platform/sign_in_settings.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString password = u"correct horse"_qs;

struct Answer {
    SignInReply::Outcome outcome = SignInReply::Pending;
    QString reason;
    QString token;
};

Answer answerOf(SignInReply *reply)
{
    Answer answer;
    QObject::connect(reply, &SignInReply::finished, reply, [&answer, reply] {
        answer = {reply->outcome(), reply->reason(), reply->token()};
    });
    QSignalSpy(reply, &SignInReply::finished).wait(20000);
    return answer;
}

} // namespace

// Against a real OpenID Connect server (oauth2-mock-server, pinned in
// third_party/) started by the test on 127.0.0.1.
class TestOidcSignInProvider : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_dir;
    QProcess m_server;
    QUrl m_issuer;
    QStringList m_tokens;

    QString revokedFile() const { return m_dir.filePath(u"revoked"_qs); }

private slots:
    void initTestCase()
    {
        m_log = std::make_unique<LogCapture>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"REVOKED_TOKENS_FILE"_qs, revokedFile());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(u"node"_qs, {QStringLiteral(QUORVELL_SOURCE_DIR "/tests/oidc/mock_oidc_server.mjs")});
        QVERIFY2(m_server.waitForStarted(10000), "Node.js must be installed (scripts/setup)");
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 20000);
        const QByteArray line = m_server.readLine().trimmed();
        QVERIFY2(line.startsWith("ISSUER "), line.constData());
        m_issuer = QUrl(QString::fromUtf8(line.mid(7)));
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
        const QString log = m_log->text();
        m_log.reset();
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(u"the-client-secret"_qs));
        QVERIFY(!m_tokens.isEmpty());
        for (const QString &token : std::as_const(m_tokens))
            QVERIFY(!log.contains(token));
    }

    void acceptedSignInGivesATokenTheSessionCheckAccepts()
    {
        OidcSignInProvider provider(m_issuer, u"quorvell-admin"_qs, u"the-client-secret"_qs);
        const Answer signIn = answerOf(provider.signIn(u"admin"_qs, password));
        QCOMPARE(signIn.outcome, SignInReply::Accepted);
        QVERIFY(!signIn.token.isEmpty());
        m_tokens.append(signIn.token);
        QCOMPARE(answerOf(provider.checkSession(signIn.token)).outcome, SignInReply::Accepted);

        // Revoked at the provider: refused from then on.
        QFile revoked(revokedFile());
        QVERIFY(revoked.open(QIODevice::WriteOnly));
        revoked.write(signIn.token.toUtf8() + '\n');
        revoked.close();
        QCOMPARE(answerOf(provider.checkSession(signIn.token)).outcome, SignInReply::Refused);
        QCOMPARE(answerOf(provider.checkSession(QString())).outcome, SignInReply::Refused);
    }

    void notAccepted_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<SignInReply::Outcome>("outcome");

        QTest::newRow("wrong password") << u"admin"_qs << u"wrong horse"_qs << SignInReply::Refused;
        QTest::newRow("empty password") << u"admin"_qs << QString() << SignInReply::Refused;
        QTest::newRow("form characters") << u"admin"_qs << u"correct horse&password=correct horse"_qs
                                         << SignInReply::Refused;
        QTest::newRow("plus for a space") << u"admin"_qs << u"correct+horse"_qs << SignInReply::Refused;
        QTest::newRow("bare 401") << u"bare-401"_qs << password << SignInReply::Refused;
        QTest::newRow("server error") << u"server-error"_qs << password << SignInReply::Unreachable;
    }

    void notAccepted()
    {
        QFETCH(QString, user);
        QFETCH(QString, secret);
        QFETCH(SignInReply::Outcome, outcome);
        OidcSignInProvider provider(m_issuer, u"quorvell-admin"_qs, {});
        const Answer answer = answerOf(provider.signIn(user, secret));
        QCOMPARE(answer.outcome, outcome);
        QVERIFY(!answer.reason.isEmpty());
        QVERIFY(secret.isEmpty() || !answer.reason.contains(secret));
    }

    void serverDownIsUnreachable()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl issuer(u"http://127.0.0.1:%1"_qs.arg(closed.serverPort()));
        closed.close();
        OidcSignInProvider provider(issuer, u"quorvell-admin"_qs, {});
        const Answer answer = answerOf(provider.signIn(u"admin"_qs, password));
        QCOMPARE(answer.outcome, SignInReply::Unreachable);
        QVERIFY(answer.reason.contains(u"discovery failed"_qs));
        QCOMPARE(answerOf(provider.checkSession(u"x"_qs)).outcome, SignInReply::Unreachable);
    }

    void malformedDiscoveryIsUnreachable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>hello</html>");
        QTest::newRow("no endpoints") << QByteArray("{\"issuer\": \"x\"}");
        QTest::newRow("plain HTTP endpoints elsewhere") << QByteArray(
                "{\"token_endpoint\": \"http://example.org/token\", \"userinfo_endpoint\": \"http://example.org/u\"}");
    }

    void malformedDiscoveryIsUnreachable()
    {
        QFETCH(QByteArray, body);
        QTcpServer fake;
        QVERIFY(fake.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&fake, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = fake.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                    return;
                ++requests;
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
        OidcSignInProvider provider(QUrl(u"http://127.0.0.1:%1/realm"_qs.arg(fake.serverPort())), u"quorvell-admin"_qs,
                                    {});
        const Answer answer = answerOf(provider.signIn(u"admin"_qs, password));
        QCOMPARE(answer.outcome, SignInReply::Unreachable);
        QCOMPARE(requests, 1); // the discovery only: no password was sent anywhere
    }

    void settingsRefusePlainHttpAwayFromThisMachine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("usable");

        QTest::newRow("https") << QByteArray(
                "{\"provider\":\"oidc\",\"issuer\":\"https://id.example.org/realms/tv\",\"clientId\":\"a\"}")
                               << true;
        QTest::newRow("http on loopback")
                << QByteArray("{\"provider\":\"oidc\",\"issuer\":\"http://127.0.0.1:8080\",\"clientId\":\"a\"}")
                << true;
        QTest::newRow("http on localhost")
                << QByteArray("{\"provider\":\"oidc\",\"issuer\":\"http://localhost:8080\",\"clientId\":\"a\"}")
                << true;
        QTest::newRow("http elsewhere") << QByteArray(
                "{\"provider\":\"oidc\",\"issuer\":\"http://id.example.org\",\"clientId\":\"a\"}")
                                        << false;
        QTest::newRow("http on a private address")
                << QByteArray("{\"provider\":\"oidc\",\"issuer\":\"http://10.0.0.5\",\"clientId\":\"a\"}") << false;
        QTest::newRow("no client id") << QByteArray("{\"provider\":\"oidc\",\"issuer\":\"https://id.example.org\"}")
                                      << false;
        QTest::newRow("unknown provider") << QByteArray("{\"provider\":\"ldap\"}") << false;
    }

    void settingsRefusePlainHttpAwayFromThisMachine()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, usable);
        const QString path = m_dir.filePath(u"sign-in.json"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const SignInSettings settings = SignInSettings::read(path);
        QCOMPARE(settings.provider == SignInSettings::Provider::OpenIdConnect, usable);
        QCOMPARE(settings.problem.isEmpty(), usable);
    }
};

QTEST_GUILESS_MAIN(TestOidcSignInProvider)
#include "tst_oidc_sign_in_provider.moc"
