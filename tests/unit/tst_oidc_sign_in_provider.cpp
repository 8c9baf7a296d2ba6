/*
 * Checks how OidcSignInProvider signs in with a password, checks access tokens, and answers
 * redirects, failures and unfit settings. initTestCase() sets up the recorder and the proxy
 * factory before any request is made, then starts the server process and reads the two addresses
 * it prints, from which most tests build their issuer. Data functions run after it, so their rows
 * can use the recorder's port. Tests judge the outcome, token and reason that answerOf() returns,
 * and cleanupTestCase() searches the log for the secrets used.
 */
#include "log_capture.h"
#include "platform/signin/oidc_sign_in_provider.h"
#include "platform/signin/sign_in_settings.h"
#include "sign_in_answer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The space matters: passwordGrant_data() also tries its "+" and "%20" spellings as typed
// passwords, and those must be refused.
const QString password = u"correct horse"_qs;

// Accounts the test server knows beside "admin", whose names and passwords
// hold what a form body must escape. The server accepts each only with
// exactly its own password, so it must receive exactly what was typed.
struct Account {
    const char *row;
    QString user;
    QString password;
};
// Each entry breaks in its own way if it is not escaped exactly once. Sent as it is, "a&b=c" would
// end the field after "a", "pass+word" would arrive as "pass word", and "pass%41word" as
// "passAword". The table feeds both the server's accounts file and the rows of passwordGrant().
const Account accountsWithFormCharacters[] = {
        {"& and =", u"a&b=c"_qs, u"correct horse&password=x"_qs},
        {"+", u"a+b"_qs, u"pass+word"_qs},
        {"%41", u"a%41b"_qs, u"pass%41word"_qs},
        {"%2B", u"x%2By"_qs, u"%2Bword"_qs},
        {"% alone", u"a%"_qs, u"100%"_qs},
        {"%%", u"a%%b"_qs, u"%%word"_qs},
        {"space and non-ASCII", u"a b"_qs, u"p\u00e4ss w\u00f6rd"_qs},
};

// Sends every request for an address off this machine to a local recorder,
// as if it were an HTTP proxy: whatever a fault lets through is counted
// there and never leaves the machine. (0.0.0.0 is not loopback, but a
// connection to it reaches this machine, so it goes there directly.)
class OffMachineToRecorder : public QNetworkProxyFactory {
public:
    explicit OffMachineToRecorder(quint16 recorderPort) : m_recorderPort(recorderPort) { }

    // QHostAddress parses addresses but looks up no names. A name such as "id.example.org"
    // therefore gives a null address, fails every test here and goes to the recorder; "localhost"
    // has to be compared as text for the same reason.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        const QHostAddress address(host);
        // Listening sockets ask the factory as well, and an HTTP proxy cannot listen for them, so
        // the QTcpServers in these tests need the direct answer.
        if (query.queryType() == QNetworkProxyQuery::TcpServer || host == u"localhost" || address.isLoopback()
            || address == QHostAddress::AnyIPv4)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_qs, m_recorderPort)};
    }

private:
    quint16 m_recorderPort;
};

using Answer = SignInAnswer;

} // namespace

// Against a real OpenID Connect server (oauth2-mock-server, pinned in
// third_party/) started by the test on 127.0.0.1, with a redirecting issuer
// beside it. Nothing may reach an address off this machine: such requests
// land on a recorder here, which also stands for the other end of a redirect.
class TestOidcSignInProvider : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_dir;
    QProcess m_server;
    QUrl m_issuer;
    QUrl m_redirector;
    QStringList m_tokens;
    QTcpServer m_recorder;
    // Connections the recorder has seen during the current test or data row; init() sets it back
    // to 0 before each.
    int m_recorderContacts = 0;

    QString revokedFile() const { return m_dir.filePath(u"revoked"_qs); }

    // An issuer whose discovery document ("discovery") or token and UserInfo
    // endpoints ("endpoints") answer with a redirect of that status to
    // http://target, where ISSUER and RECORDER stand for those servers.
    QUrl redirectingIssuer(const QString &kind, int status, QString target) const
    {
        target.replace(u"ISSUER"_qs, m_issuer.authority());
        target.replace(u"RECORDER"_qs, u"127.0.0.1:%1"_qs.arg(m_recorder.serverPort()));
        QUrl issuer = m_redirector;
        issuer.setPath(u"/%1/%2/%3"_qs.arg(kind).arg(status).arg(target));
        return issuer;
    }

private slots:
    void initTestCase()
    {
        m_log = std::make_unique<LogCapture>();
        QVERIFY(m_recorder.listen(QHostAddress::LocalHost));
        // A connection is counted and closed without reading it: the contact alone is what the
        // tests look for.
        connect(&m_recorder, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_recorder.nextPendingConnection()) {
                ++m_recorderContacts;
                socket->close();
                socket->deleteLater();
            }
        });
        // Qt takes ownership of the factory and deletes it when cleanupTestCase() sets nullptr.
        // The recorder must be listening by now, as its port is handed over here.
        QNetworkProxyFactory::setApplicationProxyFactory(new OffMachineToRecorder(m_recorder.serverPort()));

        // The server gets the accounts as one JSON object from user name to password, so names in
        // the table must be unique.
        QJsonObject accounts;
        for (const Account &account : accountsWithFormCharacters)
            accounts.insert(account.user, account.password);
        QFile accountsFile(m_dir.filePath(u"accounts.json"_qs));
        QVERIFY(accountsFile.open(QIODevice::WriteOnly));
        accountsFile.write(QJsonDocument(accounts).toJson());
        // Closing writes the content out before the server is started and can read it.
        accountsFile.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"REVOKED_TOKENS_FILE"_qs, revokedFile());
        env.insert(u"ACCOUNTS_FILE"_qs, accountsFile.fileName());
        m_server.setProcessEnvironment(env);
        // Only the error channel is passed through to the test's output; standard output stays
        // with the test, which reads the two address lines from it.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(u"node"_qs, {QStringLiteral(QUORVELL_SOURCE_DIR "/tests/servers/oidc/mock_oidc_server.mjs")});
        QVERIFY2(m_server.waitForStarted(10000), "Node.js must be installed (scripts/setup)");
        // canReadLine() is true only once a whole line has arrived, so readLine() cannot return
        // half an address.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 20000);
        const QByteArray line = m_server.readLine().trimmed();
        QVERIFY2(line.startsWith("ISSUER "), line.constData());
        // "ISSUER " is 7 characters long and "REDIRECTOR " below is 11, so mid() leaves just the
        // address.
        m_issuer = QUrl(QString::fromUtf8(line.mid(7)));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 5000);
        const QByteArray second = m_server.readLine().trimmed();
        QVERIFY2(second.startsWith("REDIRECTOR "), second.constData());
        m_redirector = QUrl(QString::fromUtf8(second.mid(11)));
    }

    void init() { m_recorderContacts = 0; }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
        // The text is copied and the capture released before the first check, because a failing
        // QVERIFY returns at once.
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
        // The server learned this path through its environment at the start. The token goes in as
        // one line, and the file is closed before the next check so that the server can see it.
        QVERIFY(revoked.open(QIODevice::WriteOnly));
        revoked.write(signIn.token.toUtf8() + '\n');
        revoked.close();
        QCOMPARE(answerOf(provider.checkSession(signIn.token)).outcome, SignInReply::Refused);
        QCOMPARE(answerOf(provider.checkSession(QString())).outcome, SignInReply::Refused);
    }

    void passwordGrant_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<SignInReply::Outcome>("outcome");

        for (const Account &account : accountsWithFormCharacters)
            QTest::newRow(account.row) << account.user << account.password << SignInReply::Accepted;

        QTest::newRow("wrong password") << u"admin"_qs << u"wrong horse"_qs << SignInReply::Refused;
        QTest::newRow("empty password") << u"admin"_qs << QString() << SignInReply::Refused;
        // Put into the form body unescaped, this would read as two password fields that both hold
        // the right password, and would be accepted.
        QTest::newRow("form characters") << u"admin"_qs << u"correct horse&password=correct horse"_qs
                                         << SignInReply::Refused;
        // In a form body both "+" and "%20" stand for a space, so this password and the next would
        // turn into the right one if they were sent unescaped.
        QTest::newRow("plus for a space") << u"admin"_qs << u"correct+horse"_qs << SignInReply::Refused;
        QTest::newRow("escape of a space") << u"admin"_qs << u"correct%20horse"_qs << SignInReply::Refused;
        // The last two user names get a special answer from the server. A 401 is a verdict on the
        // credentials and gives Refused; a server error says nothing about them and gives
        // Unreachable.
        QTest::newRow("bare 401") << u"bare-401"_qs << password << SignInReply::Refused;
        QTest::newRow("server error") << u"server-error"_qs << password << SignInReply::Unreachable;
    }

    void passwordGrant()
    {
        QFETCH(QString, user);
        QFETCH(QString, secret);
        QFETCH(SignInReply::Outcome, outcome);
        OidcSignInProvider provider(m_issuer, u"quorvell-admin"_qs, {});
        const Answer answer = answerOf(provider.signIn(user, secret));
        QCOMPARE(answer.outcome, outcome);
        // There is a reason exactly when the sign-in was not accepted.
        QCOMPARE(answer.reason.isEmpty(), outcome == SignInReply::Accepted);
        // The reason must not repeat the password. An empty one is left out, as every string
        // contains the empty string.
        QVERIFY(secret.isEmpty() || !answer.reason.contains(secret));
    }

    // The token and UserInfo requests carry the password and the access
    // token: a redirect ends them, and its target hears nothing.
    void tokenAndUserInfoFollowNoRedirect_data()
    {
        // By the HTTP rules, 307 and 308 would repeat the request with its body, while clients
        // usually turn 301 to 303 into a GET, so each status is tried. The row back to the issuer
        // shows that the target makes no difference.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target");

        QTest::newRow("301 to another port here") << 301 << u"RECORDER"_qs;
        QTest::newRow("302 to another port here") << 302 << u"RECORDER"_qs;
        QTest::newRow("303 to another port here") << 303 << u"RECORDER"_qs;
        QTest::newRow("307 to another port here") << 307 << u"RECORDER"_qs;
        QTest::newRow("308 to another port here") << 308 << u"RECORDER"_qs;
        QTest::newRow("307 to the issuer itself") << 307 << u"ISSUER"_qs;
        QTest::newRow("302 to a host elsewhere") << 302 << u"id.example.org"_qs;
    }

    void tokenAndUserInfoFollowNoRedirect()
    {
        QFETCH(int, status);
        QFETCH(QString, target);
        OidcSignInProvider provider(redirectingIssuer(u"endpoints"_qs, status, target), u"quorvell-admin"_qs,
                                    u"the-client-secret"_qs);
        const Answer signIn = answerOf(provider.signIn(u"admin"_qs, password));
        QCOMPARE(signIn.outcome, SignInReply::Unreachable);
        QVERIFY2(signIn.reason.contains(u"redirect"_qs), qPrintable(signIn.reason));

        // Any text will do as a token here, because the redirect comes instead of a verdict on it.
        const Answer check = answerOf(provider.checkSession(u"an-access-token"_qs));
        QCOMPARE(check.outcome, SignInReply::Unreachable);
        QVERIFY2(check.reason.contains(u"redirect"_qs), qPrintable(check.reason));
        // Requests for other hosts reach the recorder through the proxy factory, so 0 also covers
        // the row with the host elsewhere.
        QCOMPARE(m_recorderContacts, 0);
    }

    // The discovery document holds no secret and may move, but only to an
    // address the issuer could have had: HTTPS, or plain HTTP to loopback.
    void discoveryFollowsRedirectsOnlyToAllowedAddresses_data()
    {
        // The first two rows end at the real issuer, so the sign-in goes on and succeeds there.
        // The others must be given up before any connection to the target is made.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target");
        QTest::addColumn<SignInReply::Outcome>("outcome");

        QTest::newRow("to another port here") << 302 << u"ISSUER"_qs << SignInReply::Accepted;
        QTest::newRow("308 to another port here") << 308 << u"ISSUER"_qs << SignInReply::Accepted;
        QTest::newRow("plain HTTP to a host elsewhere") << 302 << u"id.example.org"_qs << SignInReply::Unreachable;
        QTest::newRow("plain HTTP to a private address") << 307 << u"10.0.0.5"_qs << SignInReply::Unreachable;
        // Not loopback, though a connection to it would reach this machine.
        QTest::newRow("plain HTTP to 0.0.0.0")
                << 301 << u"0.0.0.0:%1"_qs.arg(m_recorder.serverPort()) << SignInReply::Unreachable;
    }

    void discoveryFollowsRedirectsOnlyToAllowedAddresses()
    {
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(SignInReply::Outcome, outcome);
        OidcSignInProvider provider(redirectingIssuer(u"discovery"_qs, status, target), u"quorvell-admin"_qs, {});
        const Answer answer = answerOf(provider.signIn(u"admin"_qs, password));
        // Compared first because a failing QCOMPARE ends the test: a contact with the recorder is
        // then reported even if the outcome is wrong as well.
        QCOMPARE(m_recorderContacts, 0);
        QCOMPARE(answer.outcome, outcome);
        if (outcome == SignInReply::Accepted)
            m_tokens.append(answer.token);
        else
            QVERIFY2(answer.reason.contains(u"redirected to http://"_qs), qPrintable(answer.reason));
    }

    // Listens just long enough for the system to assign a port, then closes it, so that nothing
    // answers at the issuer's address.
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
        // A session check needs the discovery too. When that fails, the answer is Unreachable and
        // not Refused, as nobody has judged the token.
        QCOMPARE(answerOf(provider.checkSession(u"x"_qs)).outcome, SignInReply::Unreachable);
    }

    void malformedDiscoveryIsUnreachable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>hello</html>");
        QTest::newRow("no endpoints") << QByteArray("{\"issuer\": \"x\"}");
        // Well-formed, with both endpoints present, yet as unusable as a broken document: the
        // addresses are plain HTTP to another host.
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
                // The request may arrive in pieces. peek() leaves the bytes in the buffer, so each
                // call sees all that has come so far and waits for the blank line that ends the
                // headers. readAll() then empties the buffer, so a request is counted once.
                if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                    return;
                ++requests;
                socket->readAll();
                // Content-Length is taken from the row's body, and "Connection: close" makes a
                // further request open a new connection, which the handler above would serve and
                // count.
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

    // The rule is the one for redirects: HTTPS anywhere, plain HTTP only to this machine, and a
    // private address counts as elsewhere. A missing client id or an unknown provider makes the
    // settings unusable too.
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
        // All rows write to the same path, so each replaces the content of the one before, and the
        // file is closed before SignInSettings reads it.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const SignInSettings settings = SignInSettings::read(path);
        // Unusable settings must show in both places: the provider is not OpenIdConnect, and the
        // problem has a text.
        QCOMPARE(settings.provider == SignInSettings::Provider::OpenIdConnect, usable);
        QCOMPARE(settings.problem.isEmpty(), usable);
    }
};

QTEST_GUILESS_MAIN(TestOidcSignInProvider)
#include "tst_oidc_sign_in_provider.moc"
