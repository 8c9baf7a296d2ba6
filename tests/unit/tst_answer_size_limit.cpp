#include "platform/peertube/peertube_sign_in_provider.h"
#include "platform/signin/oidc_sign_in_provider.h"
#include "sign_in_answer.h"
#include "test_https_server.h"

#include <QTest>

#include <memory>

// Answers read whole into memory are held to a size: a server that sends a
// huge body (here made as it is sent, never held) gets the request failed
// with that reason, and the reply is abandoned near the limit rather than
// read to its end.
class TestAnswerSizeLimit : public QObject {
    Q_OBJECT

    static constexpr qint64 hugeBytes = 256 * 1024 * 1024;

private slots:
    void aHugeAnswerFailsTheRequestEarly_data()
    {
        QTest::addColumn<bool>("peerTube");
        QTest::addColumn<bool>("declaredLength");
        QTest::newRow("PeerTube, length declared") << true << true;
        QTest::newRow("PeerTube, length not declared") << true << false;
        QTest::newRow("OpenID Connect, length not declared") << false << false;
    }

    void aHugeAnswerFailsTheRequestEarly()
    {
        QFETCH(bool, peerTube);
        QFETCH(bool, declaredLength);
        // The OpenID Connect provider is asked over plain HTTP on loopback:
        // it has no way to trust the test certificate.
        TestHttpsServer server(peerTube ? TestHttpsServer::Tls : TestHttpsServer::Plain);
        QVERIFY(server.listen());
        const TestHttpsServer::Response huge {200, {}, {}, hugeBytes, declaredLength};
        server.setResponse(u"/api/v1/oauth-clients/local"_qs, huge);
        server.setResponse(u"/.well-known/openid-configuration"_qs, huge);

        std::unique_ptr<SignInService> provider;
        if (peerTube) {
            auto session = std::make_shared<PeerTubeSession>(server.baseUrl());
            session->setSslConfiguration(TestHttpsServer::clientConfiguration());
            provider = std::make_unique<PeerTubeSignInProvider>(session);
        } else {
            provider = std::make_unique<OidcSignInProvider>(server.baseUrl(), u"quorvell-admin"_qs, QString());
        }
        const SignInAnswer answer = answerOf(provider->signIn(u"admin"_qs, u"a good password"_qs));
        QCOMPARE(answer.outcome, SignInReply::Unreachable);
        QVERIFY2(answer.reason.contains(u"larger than 8 MiB"_qs), qPrintable(answer.reason));
        // Abandoned early: the reply takes at most twice the limit off the
        // socket before it is cut, so the server sends that and what the
        // loopback's socket buffers hold, far from the whole answer, however
        // slowly the GUI thread runs.
        QCOMPARE_LT(server.streamedBytesSent(), hugeBytes / 4);
    }
};

QTEST_GUILESS_MAIN(TestAnswerSizeLimit)
#include "tst_answer_size_limit.moc"
