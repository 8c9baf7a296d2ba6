#include "platform/signin/oidc_sign_in_provider.h"

#include "platform/services/logging.h"
#include "platform/signin/oidc_answers.h"
#include "platform/signin/sign_in_http.h"
#include "platform/signin/sign_in_settings.h"

#include <QNetworkReply>

#include <memory>
#include <utility>

OidcSignInProvider::OidcSignInProvider(const QUrl &issuer, const QString &clientId, const QString &clientSecret,
                                       QObject *parent)
    : SignInService(parent), m_issuer(issuer), m_clientId(clientId), m_clientSecret(clientSecret)
{
    // A redirect would carry the password or the access token to wherever
    // it points, past the HTTPS-or-loopback rule: the token and UserInfo
    // requests follow none, and the discovery request asks (see below).
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Limits how long a transfer may go without any bytes moving, not its total duration. A
    // request that times out still emits finished, and without a status it ends as Unreachable.
    m_network.setTransferTimeout(timeoutMs);
}

void OidcSignInProvider::withEndpoints(SignInReply *reply, std::function<void(const OidcEndpoints &)> next)
{
    if (m_endpoints) {
        next(*m_endpoints);
        return;
    }
    QUrl discovery = m_issuer;
    QString path = discovery.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    discovery.setPath(path + u"/.well-known/openid-configuration"_qs);
    QNetworkRequest request(discovery);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *answer = m_network.get(request);
    // The discovery document carries no secret, so it may move, but only to
    // an address the issuer itself could have had.
    auto refusedRedirect = std::make_shared<QUrl>();
    connect(answer, &QNetworkReply::redirected, answer, [answer, refusedRedirect](const QUrl &target) {
        if (SignInSettings::isAllowedAddress(target)) {
            emit answer->redirectAllowed();
            return;
        }
        *refusedRedirect = target;
        answer->abort();
    });
    connect(answer, &QNetworkReply::finished, reply, [this, answer, reply, next, refusedRedirect] {
        answer->deleteLater();
        // An aborted reply is closed and has no body to read.
        const std::optional<OidcEndpoints> endpoints =
                answer->isOpen() ? readDiscoveryDocument(readWholeAnswer(answer)) : std::nullopt;
        QString problem;
        if (!refusedRedirect->isEmpty())
            problem = QStringLiteral("discovery was redirected to %1, which is refused; it must be HTTPS (plain "
                                     "HTTP only on this machine's loopback interface)")
                              .arg(originOf(*refusedRedirect));
        else if (answer->error() != QNetworkReply::NoError || httpStatusOf(answer) != 200)
            problem = QStringLiteral("discovery failed: %1").arg(failureOf(answer));
        else if (!endpoints)
            problem = QStringLiteral("the discovery document is malformed or names endpoints that are not HTTPS");
        if (!problem.isEmpty()) {
            qCWarning(lcSignIn, "OpenID Connect provider %s: %s", qUtf8Printable(m_issuer.toDisplayString()),
                      qUtf8Printable(problem));
            reply->finish(SignInReply::Unreachable, problem);
            return;
        }
        m_endpoints = endpoints;
        next(*endpoints);
    });
}

SignInReply *OidcSignInProvider::signIn(const QString &user, const QString &password)
{
    auto *reply = new SignInReply(this);
    withEndpoints(reply, [this, reply, user, password](const OidcEndpoints &endpoints) {
        QList<std::pair<QByteArray, QString>> form {{"grant_type", u"password"_qs},
                                                    {"username", user},
                                                    {"password", password},
                                                    {"scope", u"openid"_qs},
                                                    {"client_id", m_clientId}};
        if (!m_clientSecret.isEmpty())
            form.append({"client_secret", m_clientSecret});
        QNetworkRequest request(endpoints.token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *answer = m_network.post(request, formBody(form));
        connect(answer, &QNetworkReply::finished, reply, [reply, answer, user] {
            answer->deleteLater();
            const int status = httpStatusOf(answer);
            const OidcTokenAnswer read = readTokenAnswer(status, readWholeAnswer(answer));
            if (read.outcome == SignInReply::Accepted) {
                qCInfo(lcSignIn, "Sign-in of \"%s\" accepted by the identity provider.", qUtf8Printable(user));
                reply->finish(SignInReply::Accepted, {}, read.token);
            } else if (read.outcome == SignInReply::Refused) {
                qCWarning(lcSignIn, "Sign-in of \"%s\" refused by the identity provider.", qUtf8Printable(user));
                reply->finish(SignInReply::Refused, QStringLiteral("Unknown user name or wrong password."));
            } else {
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
    // Settled without any network traffic, so the reply is already finished when the caller
    // receives it.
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
            const int status = httpStatusOf(answer);
            // The status alone decides and the body is not read. A 500, or a status of 0 when no
            // response came, leaves the session unanswered rather than refused.
            if (status == 200) {
                reply->finish(SignInReply::Accepted);
            } else if (status == 401 || status == 403) {
                qCInfo(lcSignIn, "Stored session refused by the identity provider.");
                reply->finish(SignInReply::Refused, QStringLiteral("The session is no longer valid."));
            } else {
                qCWarning(lcSignIn, "Session check not answered: %s", qUtf8Printable(failureOf(answer)));
                reply->finish(SignInReply::Unreachable, failureOf(answer));
            }
        });
    });
    return reply;
}
