/*
 * Signs in, checks and refreshes sessions through the provider against local servers, then reads
 * settings files and checks what is accepted. initTestCase starts the log capture and both servers
 * before the other slots run. Tests that obtain a token add it to m_tokens, and cleanupTestCase
 * searches the captured log for those tokens and the other secrets. The servers live for the whole
 * run and their counters keep growing, so tests compare a count with the one taken beforehand.
 */
#include "log_capture.h"
#include "peertube_test_server.h"
#include "platform/peertube/peertube_settings.h"
#include "platform/peertube/peertube_sign_in_provider.h"
#include "platform/signin/sign_in_settings.h"
#include "sign_in_answer.h"
#include "test_https_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Used both to sign in and, at the end, as the text that must not turn up in the log. A different
// password written out in a test would escape that search.
const QString password = u"correct horse"_qs;

using Answer = SignInAnswer;

// A provider for instance, trusting the test certificate as the only
// addition to the system's trust store.
std::unique_ptr<PeerTubeSignInProvider> providerFor(const QUrl &instance, bool trustTestCertificate = true)
{
    // Each call makes a new session, so tokens obtained through one provider are not known to the
    // next. Tests that need a provider without tokens rely on this.
    auto session = std::make_shared<PeerTubeSession>(instance);
    // Without this the session keeps its default TLS configuration, which does not accept the test
    // certificate.
    if (trustTestCertificate)
        session->setSslConfiguration(TestHttpsServer::clientConfiguration());
    return std::make_unique<PeerTubeSignInProvider>(session);
}

} // namespace

// Against the PeerTube-compatible test server (tests/servers/peertube, express
// and @node-oauth/oauth2-server pinned in third_party/), started on
// 127.0.0.1 over HTTPS with the test certificate, and once more over plain
// HTTP. Both answer only to the host name "localhost".
class TestPeerTubeSignInProvider : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that it can be started in initTestCase and ended in cleanupTestCase,
    // before the object itself goes.
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_dir;
    PeerTubeTestServer m_tlsServer;
    PeerTubeTestServer m_plainServer;
    QUrl m_instance;      // https://localhost:PORT
    QUrl m_plainInstance; // http://localhost:PORT
    // Access tokens handed out during the run. A new test that signs in should add its token here,
    // or the log is not searched for it.
    QStringList m_tokens;

    QJsonObject serverState() { return m_tlsServer.state(); }

    // Acts on the TLS server as a whole, so tokens of other providers signed in there expire as
    // well. Refresh tokens go on working, which the refresh tests depend on.
    void expireAccessTokens() { m_tlsServer.post(u"/test/expire-access-tokens"_qs); }

    // A total since the server started, so callers take it before and after and compare the
    // difference. A state without the field reads as an empty array and counts as 0.
    int revokedCount() { return int(serverState().value(u"revoked").toArray().size()); }

    // The path comes back through a pointer because QVERIFY returns without a value and so needs a
    // void function. The same file is overwritten on each call, and its content is complete on
    // disk once QFile closes it at the end of the scope.
    void writeSettings(const QByteArray &content, QString *path)
    {
        *path = m_dir.filePath(u"sign-in.json"_qs);
        QFile file(*path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    // Qt Test calls this by its name before the other slots, and runs none of them if it fails.
    // The capture comes first so that it covers everything the sign-ins log.
    void initTestCase()
    {
        m_log = std::make_unique<LogCapture>();
        QVERIFY2(m_tlsServer.start(true), "Node.js and the pinned packages (scripts/setup)");
        QVERIFY(m_plainServer.start(false));
        m_instance = m_tlsServer.instance();
        m_plainInstance = m_plainServer.instance();
    }

    // Runs after the last test. The log text is copied out first, since reset() destroys the
    // capture that holds it.
    void cleanupTestCase()
    {
        m_tlsServer.stop();
        m_plainServer.stop();
        const QString log = m_log->text();
        m_log.reset();
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(u"local-client-secret"_qs));
        QVERIFY(!log.contains(u"123456"_qs));
        // With an empty list the loop below would pass without having looked for anything.
        QVERIFY(!m_tokens.isEmpty());
        for (const QString &token : std::as_const(m_tokens))
            QVERIFY(!log.contains(token));
    }

    // An empty code makes the test sign in with name and password alone. The revoked column is the
    // number of revocations the server should record for that row.
    void signIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("code");
        QTest::addColumn<SignInReply::Outcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("revoked");

        const QString none;
        QTest::newRow("administrator") << u"admin"_qs << password << none << SignInReply::Accepted << none << 0;
        QTest::newRow("moderator") << u"moderator"_qs << password << none << SignInReply::Accepted << none << 0;
        // The password is right here, so the instance does hand out tokens. As the account lacks
        // the role, they must be given back, which shows as one revocation.
        QTest::newRow("plain user, tokens revoked") << u"user"_qs << password << none << SignInReply::NotPermitted
                                                    << u"This account is not an administrator"_qs << 1;
        QTest::newRow("wrong password") << u"admin"_qs << u"wrong horse"_qs << none << SignInReply::Refused
                                        << u"Incorrect username/email or password"_qs << 0;
        QTest::newRow("unknown user") << u"nobody"_qs << password << none << SignInReply::Refused
                                      << u"Incorrect username/email or password"_qs << 0;
        // A missing code has an outcome of its own, so that a caller can ask for it instead of
        // reporting a failed sign-in.
        QTest::newRow("two-factor code asked for")
                << u"twofactor"_qs << password << none << SignInReply::SecondFactorRequired
                << u"Enter the account's two-factor code."_qs << 0;
        QTest::newRow("two-factor code given")
                << u"twofactor"_qs << password << u"123456"_qs << SignInReply::Accepted << none << 0;
        QTest::newRow("wrong two-factor code") << u"twofactor"_qs << password << u"654321"_qs << SignInReply::Refused
                                               << u"Incorrect two-factor code"_qs << 0;
        // The code is the right one, yet the reason has to name the password: a correct code does
        // not hide a wrong password.
        QTest::newRow("wrong password with a code")
                << u"twofactor"_qs << u"wrong"_qs << u"123456"_qs << SignInReply::Refused
                << u"Incorrect username/email or password"_qs << 0;
        // Trouble on the instance's side counts as Unreachable, not Refused, as it says nothing
        // about the password. The error code is added to the status when the body carries one. The
        // HTML page in the next row yields the status alone.
        QTest::newRow("5xx") << u"server-error"_qs << password << none << SignInReply::Unreachable
                             << u"HTTP status 503 (service_unavailable)"_qs << 0;
        QTest::newRow("HTML error page") << u"not-json"_qs << password << none << SignInReply::Unreachable
                                         << u"HTTP status 502"_qs << 0;
        QTest::newRow("throttled") << u"throttled"_qs << password << none << SignInReply::Unreachable
                                   << u"the instance takes no more sign-in attempts for 60 s"_qs << 0;
    }

    // Runs one row with a provider of its own: signs in, compares the answer, waits for the
    // revocations, then looks at what the session kept.
    void signIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, secret);
        QFETCH(QString, code);
        QFETCH(SignInReply::Outcome, outcome);
        QFETCH(QString, reason);
        QFETCH(int, revoked);
        const auto provider = providerFor(m_instance);
        const int revokedBefore = revokedCount();
        const Answer answer = answerOf(code.isEmpty() ? provider->signIn(user, secret)
                                                      : provider->signInWithSecondFactor(user, secret, code));
        QCOMPARE(answer.outcome, outcome);
        QCOMPARE(answer.reason, reason);
        // A token must be there exactly when the sign-in was accepted. Any other outcome has to
        // come without one.
        QCOMPARE(answer.token.isEmpty(), outcome != SignInReply::Accepted);
        // The revocation is sent as the reply finishes: wait for it to land.
        QTRY_COMPARE_WITH_TIMEOUT(revokedCount() - revokedBefore, revoked, 10000);
        // The session must hold no token either, which matters most for the plain user, whose
        // tokens existed for a moment.
        if (outcome != SignInReply::Accepted) {
            QVERIFY(provider->session()->accessToken().isEmpty());
            return;
        }
        m_tokens.append(answer.token);
        QCOMPARE(provider->session()->accessToken(), answer.token);
        QVERIFY(provider->session()->hasRefreshToken());
        // Asks the server about the token once more, so the row also proves that the token works
        // and not merely that one was returned.
        QCOMPARE(answerOf(provider->checkSession(answer.token)).outcome, SignInReply::Accepted);
    }

    // Two sign-ins through one provider, the first with a wrong password, raise the server's count
    // by one. A refused password must therefore not discard the client credentials already
    // fetched. The difference is compared because other tests fetch them from the same server too.
    void clientCredentialsAreFetchedOncePerRun()
    {
        const auto provider = providerFor(m_instance);
        const int before = int(serverState().value(u"clientFetches").toInt());
        QCOMPARE(answerOf(provider->signIn(u"admin"_qs, u"wrong"_qs)).outcome, SignInReply::Refused);
        const Answer accepted = answerOf(provider->signIn(u"admin"_qs, password));
        QCOMPARE(accepted.outcome, SignInReply::Accepted);
        m_tokens.append(accepted.token);
        QCOMPARE(serverState().value(u"clientFetches").toInt(), before + 1);
    }

    // A failed fetch of the client credentials must not be remembered, or the provider would stay
    // unusable after a short outage. The canned server counts requests, which shows how far each
    // attempt got.
    void failedClientFetchIsTriedAgain()
    {
        TestHttpsServer canned;
        QVERIFY(canned.listen());
        canned.setResponse(u"/api/v1/oauth-clients/local"_qs, {503, "busy", {}});
        const auto provider = providerFor(canned.baseUrl());
        const Answer first = answerOf(provider->signIn(u"admin"_qs, password));
        QCOMPARE(first.outcome, SignInReply::Unreachable);
        QVERIFY2(first.reason.contains(u"HTTP status 503"_qs), qPrintable(first.reason));
        // One request means that the sign-in stopped at the 503 and the password was not sent on
        // to the token endpoint.
        QCOMPARE(canned.requestCount(), 1);

        canned.setResponse(u"/api/v1/oauth-clients/local"_qs,
                           {200, "{\"client_id\":\"a\",\"client_secret\":\"b\"}", {}});
        // Adds two requests to the one before, the repeated fetch and the token request, hence 3.
        // The 404 in the reason comes from the second of them.
        const Answer second = answerOf(provider->signIn(u"admin"_qs, password));
        // Fetched again, then on to the token endpoint, which this server lacks.
        QCOMPARE(canned.requestCount(), 3);
        QCOMPARE(second.outcome, SignInReply::Unreachable);
        QVERIFY2(second.reason.contains(u"HTTP status 404"_qs), qPrintable(second.reason));
    }

    void instanceIsAskedForByItsConfiguredName()
    {
        const Answer byName = answerOf(providerFor(m_plainInstance)->signIn(u"admin"_qs, password));
        QCOMPARE(byName.outcome, SignInReply::Accepted);
        m_tokens.append(byName.token);

        QUrl byAddress = m_plainInstance;
        byAddress.setHost(u"127.0.0.1"_qs);
        const Answer answer = answerOf(providerFor(byAddress)->signIn(u"admin"_qs, password));
        QCOMPARE(answer.outcome, SignInReply::Unreachable);
        QVERIFY2(answer.reason.contains(u"HTTP status 403"_qs) && answer.reason.contains(u"host name"_qs),
                 qPrintable(answer.reason));
    }

    void unverifiedCertificateOrNoServerIsUnreachable()
    {
        const Answer untrusted = answerOf(providerFor(m_instance, false)->signIn(u"admin"_qs, password));
        QCOMPARE(untrusted.outcome, SignInReply::Unreachable);

        // Listening lets the system pick a free port. Closing the socket again leaves an address
        // where a connection is refused at once, with no need to wait for a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl gone(u"http://127.0.0.1:%1"_qs.arg(closed.serverPort()));
        closed.close();
        const auto provider = providerFor(gone);
        const Answer answer = answerOf(provider->signIn(u"admin"_qs, password));
        QCOMPARE(answer.outcome, SignInReply::Unreachable);
        QVERIFY2(answer.reason.contains(u"sign-in client"_qs), qPrintable(answer.reason));
        // With no server to ask, a stored token is neither confirmed nor denied. Refused would
        // wrongly tell the caller that the token is invalid.
        QCOMPARE(answerOf(provider->checkSession(u"x"_qs)).outcome, SignInReply::Unreachable);
    }

    // Follows one session over an expiry: the check finds the access token expired, trades the
    // refresh token for a new pair, and is still accepted. The answer then carries the new token,
    // which the caller has to keep in place of the old one.
    void sessionCheckRefreshesAnExpiredTokenOnce()
    {
        const auto provider = providerFor(m_instance);
        const Answer signIn = answerOf(provider->signIn(u"admin"_qs, password));
        QCOMPARE(signIn.outcome, SignInReply::Accepted);
        m_tokens.append(signIn.token);

        expireAccessTokens();
        const Answer check = answerOf(provider->checkSession(signIn.token));
        QCOMPARE(check.outcome, SignInReply::Accepted);
        QVERIFY(!check.token.isEmpty());
        QVERIFY(check.token != signIn.token);
        m_tokens.append(check.token);
        QCOMPARE(provider->session()->accessToken(), check.token);
        // The new token must pass a check in its turn, without a further expiry in between.
        QCOMPARE(answerOf(provider->checkSession(check.token)).outcome, SignInReply::Accepted);

        // The old token is gone, and a provider that does not hold it has no
        // refresh token to revive it with.
        QCOMPARE(answerOf(providerFor(m_instance)->checkSession(signIn.token)).outcome, SignInReply::Refused);
        // An empty token is refused even though this provider's session holds a valid one. The
        // check is about the token passed in, not the one in the session.
        QCOMPARE(answerOf(provider->checkSession(QString())).outcome, SignInReply::Refused);
    }

    // Two checks are started with the same expired token before either is waited for. If each
    // refreshed on its own, the second would present a refresh token the first had already used
    // up. Both must share a single refresh.
    void requestsThatExpireTogetherShareOneRefresh()
    {
        const auto provider = providerFor(m_instance);
        const Answer signIn = answerOf(provider->signIn(u"moderator"_qs, password));
        QCOMPARE(signIn.outcome, SignInReply::Accepted);
        m_tokens.append(signIn.token);
        expireAccessTokens();
        const int revokedBefore = revokedCount();

        SignInReply *first = provider->checkSession(signIn.token);
        SignInReply *second = provider->checkSession(signIn.token);
        // Set up before waiting for the first answer, because the second may finish during that
        // wait. In that case the count is already 1, and wait() would sit out its 20 s for a
        // signal that has passed.
        QSignalSpy secondDone(second, &SignInReply::finished);
        const Answer firstAnswer = answerOf(first);
        QVERIFY(secondDone.count() == 1 || secondDone.wait(20000));
        QCOMPARE(firstAnswer.outcome, SignInReply::Accepted);
        m_tokens.append(firstAnswer.token);
        // One refresh: the old pair revoked once, and both end on the new token.
        QCOMPARE(revokedCount() - revokedBefore, 1);
        QCOMPARE(provider->session()->accessToken(), firstAnswer.token);
    }

    // Stands for a restart: the provider that signed in is gone by the end of its statement and
    // only the token text is left. A new provider must accept it and take it into its session.
    void storedTokenOfAnotherRunIsAdopted()
    {
        const Answer signIn = answerOf(providerFor(m_instance)->signIn(u"admin"_qs, password));
        QCOMPARE(signIn.outcome, SignInReply::Accepted);
        m_tokens.append(signIn.token);

        const auto fresh = providerFor(m_instance);
        const Answer check = answerOf(fresh->checkSession(signIn.token));
        QCOMPARE(check.outcome, SignInReply::Accepted);
        QCOMPARE(check.token, signIn.token);
        QCOMPARE(fresh->session()->accessToken(), signIn.token);
        // Only the access token was handed over, so this session cannot renew it. Once it expires,
        // a new sign-in is needed.
        QVERIFY(!fresh->session()->hasRefreshToken());
    }

    // problemKey holds the key with its quotation marks, as the message has to show it. Every row
    // names the peertube provider, so the mistakes lie in the settings that belong to it.
    void settings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problemKey"); // empty: usable

        QTest::newRow("https") << QByteArray("{\"provider\":\"peertube\",\"instance\":\"https://tube.example.org\"}")
                               << QString();
        // The address ends in a slash here. That is accepted and dropped, while a longer path such
        // as /videos is refused below.
        QTest::newRow("every key") << QByteArray(
                "{\"provider\":\"peertube\",\"instance\":\"https://tube.example.org/\",\"channel\":\"news\","
                "\"playlistPrivacy\":\"public\",\"videoPrivacy\":\"unlisted\"}")
                                   << QString();
        QTest::newRow("http on loopback")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":\"http://localhost:9000\"}") << QString();
        QTest::newRow("http elsewhere") << QByteArray(
                "{\"provider\":\"peertube\",\"instance\":\"http://tube.example.org\"}")
                                        << u"\"instance\""_qs;
        QTest::newRow("http on a private address")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":\"http://10.0.0.5\"}") << u"\"instance\""_qs;
        QTest::newRow("an address with a path")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":\"https://tube.example.org/videos\"}")
                << u"\"instance\""_qs;
        QTest::newRow("credentials in the address")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":\"https://a:b@tube.example.org\"}")
                << u"\"instance\""_qs;
        QTest::newRow("no instance") << QByteArray("{\"provider\":\"peertube\"}") << u"\"instance\""_qs;
        QTest::newRow("instance not a text")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":42}") << u"\"instance\""_qs;
        // An unknown key is an error and is named. If it were skipped, the video privacy would
        // stay at its default and nobody would learn why.
        QTest::newRow("misspelt key") << QByteArray(
                "{\"provider\":\"peertube\",\"instance\":\"https://t.example\",\"vidoePrivacy\":\"public\"}")
                                      << u"\"vidoePrivacy\""_qs;
        QTest::newRow("bad video privacy") << QByteArray(
                "{\"provider\":\"peertube\",\"instance\":\"https://t.example\",\"videoPrivacy\":\"secret\"}")
                                           << u"\"videoPrivacy\""_qs;
        // Privacy values are matched with their case, so "Public" is not read as "public".
        QTest::newRow("privacy in capitals") << QByteArray(
                "{\"provider\":\"peertube\",\"instance\":\"https://t.example\",\"playlistPrivacy\":\"Public\"}")
                                             << u"\"playlistPrivacy\""_qs;
        QTest::newRow("privacy as a number")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":\"https://t.example\",\"playlistPrivacy\":1}")
                << u"\"playlistPrivacy\""_qs;
        QTest::newRow("channel not a text")
                << QByteArray("{\"provider\":\"peertube\",\"instance\":\"https://t.example\",\"channel\":7}")
                << u"\"channel\""_qs;
        // The channel may be left out, but a channel that is given must not be empty.
        QTest::newRow("empty channel") << QByteArray(
                "{\"provider\":\"peertube\",\"instance\":\"https://t.example\",\"channel\":\"\"}")
                                       << u"\"channel\""_qs;
    }

    // Reads the file in two steps, first the general sign-in settings and then the PeerTube part.
    // The first must recognise the provider in every row, so a refusal comes from the second.
    void settings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problemKey);
        QString path;
        writeSettings(content, &path);
        const SignInSettings file = SignInSettings::read(path);
        QCOMPARE(file.provider, SignInSettings::Provider::PeerTube);
        QString problem;
        const std::optional<PeerTubeSettings> settings = PeerTubeSettings::fromSignInSettings(file, &problem);
        if (!problemKey.isEmpty()) {
            QVERIFY(!settings);
            // The message has to begin with the file's source and name the key, so that the reader
            // knows where to look and what to correct.
            QVERIFY2(problem.contains(problemKey) && problem.startsWith(file.source), qPrintable(problem));
            return;
        }
        QVERIFY2(settings, qPrintable(problem));
        // Only the origin is kept: requests are made under /api/v1 of it.
        QVERIFY(settings->instance.path().isEmpty());
    }

    // Leaving the privacies out must give Private for both, so nothing becomes public unless the
    // file says so. The second file sets the two to different values, which would reveal a mix-up
    // between them.
    void settingsDefaultsAndPrivacies()
    {
        QString path;
        writeSettings("{\"provider\":\"peertube\",\"instance\":\"https://tube.example.org\"}", &path);
        QString problem;
        const PeerTubeSettings defaults =
                PeerTubeSettings::fromSignInSettings(SignInSettings::read(path), &problem).value();
        QCOMPARE(defaults.instance, QUrl(u"https://tube.example.org"_qs));
        QCOMPARE(defaults.channel, QString());
        QCOMPARE(defaults.playlistPrivacy, PeerTubePrivacy::Private);
        QCOMPARE(defaults.videoPrivacy, PeerTubePrivacy::Private);

        // Replaces the first file under the same path. The defaults above were read before this,
        // so they are not affected.
        writeSettings("{\"provider\":\"peertube\",\"instance\":\"https://tube.example.org\",\"channel\":\"news\","
                      "\"playlistPrivacy\":\"public\",\"videoPrivacy\":\"unlisted\"}",
                      &path);
        const PeerTubeSettings chosen =
                PeerTubeSettings::fromSignInSettings(SignInSettings::read(path), &problem).value();
        QCOMPARE(chosen.channel, u"news"_qs);
        QCOMPARE(chosen.playlistPrivacy, PeerTubePrivacy::Public);
        QCOMPARE(chosen.videoPrivacy, PeerTubePrivacy::Unlisted);
    }
};

// The event loop of a core application is enough for the network replies and spies, so no display
// is needed.
QTEST_GUILESS_MAIN(TestPeerTubeSignInProvider)
#include "tst_peertube_sign_in_provider.moc"
