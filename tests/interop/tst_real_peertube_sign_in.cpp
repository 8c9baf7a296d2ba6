#include "loopback_relay.h"
#include "platform/peertube/peertube_sign_in_provider.h"
#include "real_peertube.h"
#include "sign_in_answer.h"
#include "totp.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

// Signing in to a real PeerTube server with the app's provider: each
// outcome is checked on the server too, through its REST API.
class TestRealPeerTubeSignIn : public QObject {
    Q_OBJECT

private:
    RealPeerTube m_server;
    QString m_adminToken;
    QList<qint64> m_madeUsers; // removed again at the end

    std::unique_ptr<PeerTubeSignInProvider> provider(QUrl instance = {})
    {
        if (instance.isEmpty())
            instance = m_server.instance();
        return std::make_unique<PeerTubeSignInProvider>(std::make_shared<PeerTubeSession>(instance));
    }

    // Who the server says a token belongs to; empty when it takes no such token.
    QString ownerOf(const QString &token)
    {
        const RealPeerTube::Answer me = m_server.get(QStringLiteral("/api/v1/users/me"), token);
        return me.status == 200 ? me.object().value(u"username").toString() : QString();
    }

    // A new administrator of the test's own; its id.
    qint64 newAdministrator(const QString &name, const QString &password)
    {
        const RealPeerTube::Answer made = m_server.send("POST", QStringLiteral("/api/v1/users"), m_adminToken,
                                                        {{u"username"_qs, name},
                                                         {u"password"_qs, password},
                                                         {u"email"_qs, name + u"@example.org"_qs},
                                                         {u"role"_qs, 0},
                                                         {u"videoQuota"_qs, -1},
                                                         {u"videoQuotaDaily"_qs, -1}});
        const qint64 id = made.object().value(u"user").toObject().value(u"id").toInteger();
        if (id == 0)
            qWarning("Cannot make %s: %s", qPrintable(name), qPrintable(made.describe()));
        else
            m_madeUsers.append(id);
        return id;
    }

    static QString uniqueName(const QString &stem)
    {
        return stem + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
    }

private slots:
    void initTestCase()
    {
        if (const QString missing = RealPeerTube::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // The one-time password of RFC 6238's own example (SHA-1, T = 59).
        QCOMPARE(totpCode(u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"_qs, 59), u"287082"_qs);
        m_adminToken = m_server.tokenOf(u"admin"_qs, RealPeerTube::adminPassword);
        QVERIFY2(!m_adminToken.isEmpty(), "the start script makes the account admin");
    }

    void cleanupTestCase()
    {
        for (const qint64 id : std::as_const(m_madeUsers))
            m_server.send("DELETE", u"/api/v1/users/%1"_qs.arg(id), m_adminToken);
    }

    void signIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<SignInReply::Outcome>("outcome");
        QTest::addColumn<QString>("reason");

        QTest::newRow("administrator") << u"admin"_qs << RealPeerTube::adminPassword << SignInReply::Accepted
                                       << QString();
        QTest::newRow("moderator") << u"moderator"_qs << RealPeerTube::moderatorPassword << SignInReply::Accepted
                                   << QString();
        QTest::newRow("plain user") << u"plainuser"_qs << RealPeerTube::plainUserPassword << SignInReply::NotPermitted
                                    << u"This account is not an administrator"_qs;
        QTest::newRow("wrong password") << u"admin"_qs << u"not the password"_qs << SignInReply::Refused
                                        << u"Incorrect username/email or password"_qs;
    }

    void signIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(SignInReply::Outcome, outcome);
        QFETCH(QString, reason);
        const auto signIn = provider();
        const SignInAnswer answer = answerOf(signIn->signIn(user, password));
        QCOMPARE(answer.outcome, outcome);
        QCOMPARE(answer.reason, reason);
        if (outcome == SignInReply::Accepted) {
            // The server takes the token, as that user's.
            QCOMPARE(ownerOf(answer.token), user);
        } else {
            QVERIFY(answer.token.isEmpty());
            QVERIFY(signIn->session()->accessToken().isEmpty());
        }
        if (outcome == SignInReply::NotPermitted) {
            // The tokens the server issued on the way were revoked: the
            // account holds none.
            const QString held =
                    u"SELECT count(*) FROM \"oAuthToken\" t JOIN \"user\" u ON u.id = t.\"userId\" WHERE u.username = '%1'"_qs
                            .arg(user);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.sql(held), u"0"_qs, 10000);
        }
    }

    // The server's rate limit answers 429 with a Retry-After; the app says
    // how long to wait. The limit is reached from an address of the test's
    // own (the relay says the requests come from there), so that the other
    // tests' requests still go through.
    void throttledSignInSaysHowLongToWait()
    {
        LoopbackRelay relay(quint16(m_server.instance().port()));
        const auto part = [] { return QByteArray::number(QRandomGenerator::global()->bounded(1, 255)); };
        relay.forwardFor("10.77." + part() + '.' + part());
        QUrl throughRelay = m_server.instance();
        throughRelay.setPort(relay.port());
        int status = 0;
        for (int sent = 0; sent < 5000 && status != 429; ++sent)
            status = m_server.fetch(throughRelay.resolved(QUrl(u"/api/v1/config"_qs))).status;
        QCOMPARE(status, 429);

        const SignInAnswer answer = answerOf(provider(throughRelay)->signIn(u"admin"_qs, RealPeerTube::adminPassword));
        QCOMPARE(answer.outcome, SignInReply::Unreachable);
        QVERIFY2(QRegularExpression(u"^the instance takes no more sign-in attempts for [0-9]+ s$"_qs)
                         .match(answer.reason)
                         .hasMatch(),
                 qPrintable(answer.reason));
    }

    // Two-factor sign-in, turned on through the API for an administrator of
    // the test's own, with the codes an authenticator app would show.
    void twoFactorCodeIsAskedForAndChecked()
    {
        const QString name = uniqueName(u"second"_qs);
        const QString password = u"second password"_qs;
        const qint64 id = newAdministrator(name, password);
        QVERIFY(id != 0);
        const QString own = m_server.tokenOf(name, password);
        QVERIFY(!own.isEmpty());
        const RealPeerTube::Answer request = m_server.send("POST", u"/api/v1/users/%1/two-factor/request"_qs.arg(id),
                                                           own, {{u"currentPassword"_qs, password}});
        const QJsonObject otp = request.object().value(u"otpRequest").toObject();
        const QString secret = otp.value(u"secret").toString();
        QVERIFY2(!secret.isEmpty(), qPrintable(request.describe()));
        const RealPeerTube::Answer confirmed =
                m_server.send("POST", u"/api/v1/users/%1/two-factor/confirm-request"_qs.arg(id), own,
                              {{u"requestToken"_qs, otp.value(u"requestToken").toString()},
                               {u"otpToken"_qs, totpCode(secret, QDateTime::currentSecsSinceEpoch())}});
        QVERIFY2(confirmed.status == 204, qPrintable(confirmed.describe()));
        QCOMPARE(m_server.get(u"/api/v1/users/%1"_qs.arg(id), m_adminToken).object().value(u"twoFactorEnabled"),
                 QJsonValue(true));

        const auto signIn = provider();
        const SignInAnswer asked = answerOf(signIn->signIn(name, password));
        QCOMPARE(asked.outcome, SignInReply::SecondFactorRequired);
        QCOMPARE(asked.reason, u"Enter the account's two-factor code."_qs);

        // A code of an hour ago is no code at all.
        const QString stale = totpCode(secret, QDateTime::currentSecsSinceEpoch() - 3600);
        const SignInAnswer wrong = answerOf(signIn->signInWithSecondFactor(name, password, stale));
        QCOMPARE(wrong.outcome, SignInReply::Refused);
        QCOMPARE(wrong.reason, u"Incorrect two-factor code"_qs);

        const SignInAnswer right = answerOf(
                signIn->signInWithSecondFactor(name, password, totpCode(secret, QDateTime::currentSecsSinceEpoch())));
        QCOMPARE(right.outcome, SignInReply::Accepted);
        QCOMPARE(ownerOf(right.token), name);
    }

    // An access token that has run out is exchanged once with the refresh
    // token; the server then takes the new one and refuses the old.
    void expiredTokenIsRefreshedOnce()
    {
        const QString name = uniqueName(u"expiring"_qs);
        const QString password = u"expiring password"_qs;
        const qint64 id = newAdministrator(name, password);
        QVERIFY(id != 0);
        const auto signIn = provider();
        const SignInAnswer first = answerOf(signIn->signIn(name, password));
        QCOMPARE(first.outcome, SignInReply::Accepted);

        // The server keeps tokens in a cache that it clears when the user
        // changes: end the token in the database, then change the user.
        QCOMPARE(m_server.sql(u"UPDATE \"oAuthToken\" SET \"accessTokenExpiresAt\" = now() - interval '1 minute' "
                              "WHERE \"userId\" = %1 RETURNING 1"_qs.arg(id)),
                 u"1"_qs);
        const RealPeerTube::Answer changed =
                m_server.send("PUT", u"/api/v1/users/%1"_qs.arg(id), m_adminToken, {{u"videoQuota"_qs, 1 << 30}});
        QVERIFY2(changed.status == 204, qPrintable(changed.describe()));
        QCOMPARE(ownerOf(first.token), QString());

        const SignInAnswer checked = answerOf(signIn->checkSession(first.token));
        QCOMPARE(checked.outcome, SignInReply::Accepted);
        QVERIFY(!checked.token.isEmpty() && checked.token != first.token);
        QCOMPARE(ownerOf(checked.token), name);
        // One exchange: the account holds exactly one token, the new one.
        QCOMPARE(m_server.sql(u"SELECT count(*) FROM \"oAuthToken\" WHERE \"userId\" = %1"_qs.arg(id)), u"1"_qs);
    }
};

QTEST_GUILESS_MAIN(TestRealPeerTubeSignIn)
#include "tst_real_peertube_sign_in.moc"
