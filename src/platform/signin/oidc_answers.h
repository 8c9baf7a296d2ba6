#pragma once

#include "platform/signin/sign_in_service.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

// Readers of what an OpenID Connect provider answers. They see only the
// HTTP status and the body, never the connection, so any bytes can be put
// through them.

struct OidcEndpoints {
    QUrl token;
    QUrl userInfo;
};

// The token and UserInfo endpoints a discovery document names, or nothing
// when the body is not a JSON object naming both with an address the app
// may speak to (see SignInSettings::isAllowedAddress).
std::optional<OidcEndpoints> readDiscoveryDocument(const QByteArray &body);

struct OidcTokenAnswer {
    SignInReply::Outcome outcome = SignInReply::Unreachable;
    QString token; // the access token, set only when accepted
};

// A password grant's answer: 200 with a non-empty access token is accepted;
// 401, 403, and 400 with "invalid_grant" are refused; anything else means
// the provider could not answer the question.
OidcTokenAnswer readTokenAnswer(int httpStatus, const QByteArray &body);
