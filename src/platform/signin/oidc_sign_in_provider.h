#pragma once

#include "platform/services/bounded_answer.h"
#include "platform/signin/oidc_answers.h"
#include "platform/signin/sign_in_service.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkReply;

// Signs administrators in against an OpenID Connect provider: the
// resource-owner password grant at its token endpoint (the access token is
// the session token) and its UserInfo endpoint for session checks. The
// endpoints come from the issuer's discovery document, fetched once per
// run. Only HTTPS is spoken, or plain HTTP to the loopback interface; TLS
// is always verified. The token and UserInfo requests follow no redirect;
// discovery follows one only to an address that rule allows. Passwords,
// tokens and the client secret are never logged.
class OidcSignInProvider : public SignInService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr int timeoutMs = 15'000;

    OidcSignInProvider(const QUrl &issuer, const QString &clientId, const QString &clientSecret,
                       QObject *parent = nullptr);

    SignInReply *signIn(const QString &user, const QString &password) override;
    SignInReply *checkSession(const QString &token) override;

private:
    // Runs next with the endpoints, fetching them first if needed; finishes
    // reply as unreachable when they cannot be had.
    void withEndpoints(SignInReply *reply, std::function<void(const OidcEndpoints &)> next);

    QUrl m_issuer;
    QString m_clientId;
    QString m_clientSecret;
    BoundedNetworkAccessManager m_network;
    std::optional<OidcEndpoints> m_endpoints;
};
