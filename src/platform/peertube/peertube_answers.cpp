/*
 * Reads JSON bodies into small values, with an empty or default result in place of an error.
 * objectOf() is the common first step: the body readers look up their fields in the object it
 * returns, where a missing field or one of the wrong type reads as empty. Only the token reader
 * also weighs the HTTP status; the other callers have to look at it themselves.
 */
#include "platform/peertube/peertube_answers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QJsonObject objectOf(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// The error code of a problem+json body ("code"), or of a bare OAuth error
// body ("error"), kept only when it is a plain identifier so that whatever
// a server puts there cannot end up in a message as it stands.
QString errorCodeOf(const QJsonObject &document)
{
    static const QRegularExpression identifier(u"^[a-z][a-z0-9_]{0,63}$"_qs);
    QString code = document.value(u"code").toString();
    if (code.isEmpty())
        code = document.value(u"error").toString();
    return identifier.match(code).hasMatch() ? code : QString();
}

} // namespace

std::optional<PeerTubeClient> readClientAnswer(const QByteArray &body)
{
    const QJsonObject document = objectOf(body);
    PeerTubeClient client {document.value(u"client_id").toString(), document.value(u"client_secret").toString()};
    if (client.id.isEmpty() || client.secret.isEmpty())
        return std::nullopt;
    return client;
}

PeerTubeTokenAnswer readTokenAnswer(int httpStatus, const QByteArray &otpHeader, const QByteArray &body)
{
    const QJsonObject document = objectOf(body);
    PeerTubeTokenAnswer answer;
    answer.code = errorCodeOf(document);
    const QString access = document.value(u"access_token").toString();
    // A 200 without an access token stays Unanswered, while a missing refresh token still counts
    // as issued.
    if (httpStatus == 200) {
        if (!access.isEmpty()) {
            answer.kind = PeerTubeTokenAnswer::Issued;
            answer.tokens = {access, document.value(u"refresh_token").toString()};
        }
        return answer;
    }
    // Either sign is enough, so a header such as "Required; x" still tells when the body holds no
    // readable code.
    if (httpStatus == 401
        && (answer.code == u"missing_two_factor" || otpHeader.trimmed().toLower().startsWith("required")))
        answer.kind = PeerTubeTokenAnswer::SecondFactorRequired;
    else if (httpStatus == 400 && answer.code == u"invalid_grant")
        answer.kind = PeerTubeTokenAnswer::WrongCredentials;
    else if (httpStatus == 400 && answer.code == u"invalid_two_factor")
        answer.kind = PeerTubeTokenAnswer::WrongSecondFactor;
    else if (httpStatus == 429)
        answer.kind = PeerTubeTokenAnswer::TooManyAttempts;
    return answer;
}

std::optional<int> readUserRole(const QByteArray &body)
{
    const QJsonValue role = objectOf(body).value(u"role").toObject().value(u"id");
    // Tested first because 0 is a staff role: a missing id must not read as 0. A number that is
    // not whole, such as 1.5, gives -1, which is no staff role.
    if (!role.isDouble())
        return std::nullopt;
    return role.toInt(-1);
}

bool isStaffRole(int role)
{
    return role == 0 || role == 1;
}
