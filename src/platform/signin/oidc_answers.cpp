/*
 * Turns the bytes of a provider's answer into endpoints or a sign-in outcome. Both readers parse
 * through objectOf but treat a bad body differently: discovery gives nothing, while a token answer
 * goes on with an empty object so that the HTTP status can still decide.
 */
#include "platform/signin/oidc_answers.h"

#include "platform/signin/sign_in_settings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QJsonObject> objectOf(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<OidcEndpoints> readDiscoveryDocument(const QByteArray &body)
{
    const std::optional<QJsonObject> document = objectOf(body);
    if (!document)
        return std::nullopt;
    OidcEndpoints endpoints {QUrl(document->value(u"token_endpoint").toString()),
                             QUrl(document->value(u"userinfo_endpoint").toString())};
    // A missing or non-string member arrives here as an empty URL, so this check has to turn that
    // away too.
    if (!SignInSettings::isAllowedAddress(endpoints.token) || !SignInSettings::isAllowedAddress(endpoints.userInfo))
        return std::nullopt;
    return endpoints;
}

OidcTokenAnswer readTokenAnswer(int httpStatus, const QByteArray &body)
{
    const QJsonObject document = objectOf(body).value_or(QJsonObject());
    const QString token = document.value(u"access_token").toString();
    if (httpStatus == 200 && !token.isEmpty())
        return {SignInReply::Accepted, token};
    // A 401 refuses whatever the body says, but a 400 with "invalid_client" falls through to
    // Unreachable, as does a 200 without a token.
    if (httpStatus == 401 || httpStatus == 403
        || (httpStatus == 400 && document.value(u"error").toString() == u"invalid_grant"))
        return {SignInReply::Refused, {}};
    return {SignInReply::Unreachable, {}};
}
