/*
 * Signs users in at an OpenID Connect provider with the password grant and checks stored sessions
 * by asking its user info endpoint. Both requests first pass through withEndpoints(), which
 * fetches the discovery document once it is needed and keeps the endpoints for later calls. Each
 * outcome is sorted into Accepted, Refused or Unreachable, so that a provider in trouble is not
 * mistaken for a wrong password or an ended session.
 */
#include "platform/oidc_sign_in_provider.h"

#include "platform/logging.h"
#include "platform/oidc_answers.h"

#include <QNetworkReply>
#include <QUrlQuery>

namespace {

int statusOf(QNetworkReply *reply)
{
    // Gives 0 when no HTTP answer arrived, as the attribute is then unset; failureOf() relies on
    // this to fall back to the network error's text.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Why an answer was not usable, for a person; never holds a secret.
QString failureOf(QNetworkReply *reply)
{
    const int status = statusOf(reply);
    if (status != 0)
        return QStringLiteral("HTTP status %1").arg(status);
    return reply->errorString();
}

} // namespace

OidcSignInProvider::OidcSignInProvider(const QUrl &issuer, const QString &clientId, const QString &clientSecret,
                                       QObject *parent)
    : SignInService(parent), m_issuer(issuer), m_clientId(clientId), m_clientSecret(clientSecret)
{
    // Redirects are followed, but not from HTTPS to plain HTTP, as the requests carry passwords
    // and tokens.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Ends a request on which no data moves for this long, so its reply finishes with a failure
    // rather than staying open.
    m_network.setTransferTimeout(timeoutMs);
}

// Runs next with the endpoints, at once if they are known, else after discovery. On failure it
// finishes the reply as Unreachable and next is not run, so next must finish the reply itself in
// every other case.
void OidcSignInProvider::withEndpoints(SignInReply *reply, std::function<void(const OidcEndpoints &)> next)
{
    if (m_endpoints) {
        next(*m_endpoints);
        return;
    }
    QUrl discovery = m_issuer;
    QString path = discovery.path();
    // Avoids a double slash: the issuer paths "/realm" and "/realm/" both lead to
    // "/realm/.well-known/openid-configuration".
    if (path.endsWith(u'/'))
        path.chop(1);
    discovery.setPath(path + u"/.well-known/openid-configuration"_qs);
    QNetworkReply *answer = m_network.get(QNetworkRequest(discovery));
    // With the reply as context, nothing here runs once the reply is deleted, so the captured
    // pointer is not used after its end.
    connect(answer, &QNetworkReply::finished, reply, [this, answer, reply, next] {
        answer->deleteLater();
        const std::optional<OidcEndpoints> endpoints = readDiscoveryDocument(answer->readAll());
        QString problem;
        if (answer->error() != QNetworkReply::NoError || statusOf(answer) != 200)
            problem = QStringLiteral("discovery failed: %1").arg(failureOf(answer));
        else if (!endpoints)
            problem = QStringLiteral("the discovery document is malformed or names endpoints that are not HTTPS");
        if (!problem.isEmpty()) {
            qCWarning(lcSignIn, "OpenID Connect provider %s: %s", qUtf8Printable(m_issuer.toDisplayString()),
                      qUtf8Printable(problem));
            reply->finish(SignInReply::Unreachable, problem);
            return;
        }
        // Only a usable document is kept; after a failure the next request tries discovery again.
        // Requests made before the first answer each fetch their own.
        m_endpoints = endpoints;
        next(*endpoints);
    });
}

SignInReply *OidcSignInProvider::signIn(const QString &user, const QString &password)
{
    auto *reply = new SignInReply(this);
    withEndpoints(reply, [this, reply, user, password](const OidcEndpoints &endpoints) {
        // The query text leaves a plus sign as it is, which a form decoder reads as a space, hence
        // the replacement below: the password "a+b c" travels as "a%2Bb%20c".
        QUrlQuery form;
        form.addQueryItem(u"grant_type"_qs, u"password"_qs);
        form.addQueryItem(u"username"_qs, user);
        form.addQueryItem(u"password"_qs, password);
        form.addQueryItem(u"scope"_qs, u"openid"_qs);
        form.addQueryItem(u"client_id"_qs, m_clientId);
        // A client registered without a secret sends no such field, rather than an empty one.
        if (!m_clientSecret.isEmpty())
            form.addQueryItem(u"client_secret"_qs, m_clientSecret);
        QNetworkRequest request(endpoints.token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Spaces must travel as %20 or +, and +, & and = inside values encoded.
        QNetworkReply *answer =
                m_network.post(request, form.query(QUrl::FullyEncoded).replace(u'+', u"%2B"_qs).toUtf8());
        connect(answer, &QNetworkReply::finished, reply, [reply, answer, user] {
            answer->deleteLater();
            const int status = statusOf(answer);
            const OidcTokenAnswer read = readTokenAnswer(status, answer->readAll());
            if (read.outcome == SignInReply::Accepted) {
                qCInfo(lcSignIn, "Sign-in of \"%s\" accepted by the identity provider.", qUtf8Printable(user));
                reply->finish(SignInReply::Accepted, {}, read.token);
            } else if (read.outcome == SignInReply::Refused) {
                qCWarning(lcSignIn, "Sign-in of \"%s\" refused by the identity provider.", qUtf8Printable(user));
                reply->finish(SignInReply::Refused, QStringLiteral("Unknown user name or wrong password."));
            } else {
                // A status of 200 that ends here came with a body that could not be used;
                // failureOf() would only say "HTTP status 200".
                const QString problem =
                        status == 200 ? QStringLiteral("the token answer is malformed") : failureOf(answer);
                qCWarning(lcSignIn, "Sign-in of \"%s\" not answered: %s", qUtf8Printable(user),
                          qUtf8Printable(problem));
                reply->finish(SignInReply::Unreachable, problem);
            }
        });
    });
    return reply;
}

SignInReply *OidcSignInProvider::checkSession(const QString &token)
{
    auto *reply = new SignInReply(this);
    // Without a token there is nothing to ask, so the answer is given without touching the
    // network.
    if (token.isEmpty()) {
        reply->finish(SignInReply::Refused, QStringLiteral("No session token."));
        return reply;
    }
    withEndpoints(reply, [this, reply, token](const OidcEndpoints &endpoints) {
        QNetworkRequest request(endpoints.userInfo);
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
        QNetworkReply *answer = m_network.get(request);
        connect(answer, &QNetworkReply::finished, reply, [reply, answer] {
            answer->deleteLater();
            const int status = statusOf(answer);
            // The status alone decides; the user details in the body are not read.
            if (status == 200) {
                reply->finish(SignInReply::Accepted);
            } else if (status == 401 || status == 403) {
                qCInfo(lcSignIn, "Stored session refused by the identity provider.");
                reply->finish(SignInReply::Refused, QStringLiteral("The session is no longer valid."));
            } else {
                // Any other status, or none, says nothing about the token, so the session is not
                // reported as refused.
                qCWarning(lcSignIn, "Session check not answered: %s", qUtf8Printable(failureOf(answer)));
                reply->finish(SignInReply::Unreachable, failureOf(answer));
            }
        });
    });
    return reply;
}
