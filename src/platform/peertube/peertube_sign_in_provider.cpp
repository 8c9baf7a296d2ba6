/*
 * Signs users in with a password grant through the shared session and admits only those whose role
 * on the instance is staff. Fresh tokens are first tried on the account endpoint and become the
 * session's once the role is confirmed; otherwise they are revoked. checkSession puts a token from
 * the caller to the same endpoint, and holderOf judges both answers. Each call returns a
 * SignInReply, which is finished with the outcome and doubles as the context of the requests made
 * for it.
 */
#include "platform/peertube/peertube_sign_in_provider.h"

#include "platform/services/logging.h"
#include "platform/signin/sign_in_http.h"

#include <QNetworkReply>

#include <utility>

namespace {

const QString notStaff = QStringLiteral("This account is not an administrator");

// A plain function that fits PeerTubeSession::Send, so the session can call it again when it
// repeats the request after a refresh.
QNetworkReply *get(QNetworkAccessManager &network, const QNetworkRequest &request)
{
    return network.get(request);
}

// What a GET /users/me answer says of the session that asked.
struct Holder {
    SignInReply::Outcome outcome = SignInReply::Unreachable;
    QString reason;
};

// A 401 alone speaks against the token itself. Other statuses but 200, and unreadable answers,
// count as Unreachable, so a passing failure is not taken for a refusal. body is filled on a 200
// alone.
Holder holderOf(QNetworkReply *answer, QByteArray *body)
{
    const int status = httpStatusOf(answer);
    if (status == 401)
        return {SignInReply::Refused, QStringLiteral("The session is no longer valid.")};
    if (status != 200)
        return {SignInReply::Unreachable, failureOf(answer)};
    *body = readWholeAnswer(answer);
    const std::optional<int> role = readUserRole(*body);
    if (!role)
        return {SignInReply::Unreachable, QStringLiteral("the instance's account answer is malformed")};
    if (!isStaffRole(*role))
        return {SignInReply::NotPermitted, notStaff};
    return {SignInReply::Accepted, {}};
}

} // namespace

PeerTubeSignInProvider::PeerTubeSignInProvider(std::shared_ptr<PeerTubeSession> session, QObject *parent)
    : SignInService(parent), m_session(std::move(session))
{
}

SignInReply *PeerTubeSignInProvider::signIn(const QString &user, const QString &password)
{
    // An empty code makes grantTokens leave the two-factor header out.
    return signInWithSecondFactor(user, password, {});
}

SignInReply *PeerTubeSignInProvider::signInWithSecondFactor(const QString &user, const QString &password,
                                                            const QString &code)
{
    auto *reply = new SignInReply(this);
    const QList<std::pair<QByteArray, QString>> grant {
            {"grant_type", u"password"_qs}, {"username", user}, {"password", password}};
    // With reply as the context, deleting the reply stops the rest of the sign-in.
    m_session->grantTokens(reply, grant, code, [this, reply, user](const PeerTubeSession::Grant &result) {
        const QByteArray shownUser = user.toUtf8();
        switch (result.answer.kind) {
        case PeerTubeTokenAnswer::Issued:
            admitIfStaff(reply, result.answer.tokens, user);
            return;
        case PeerTubeTokenAnswer::WrongCredentials:
            qCWarning(lcSignIn, "Sign-in of \"%s\" refused by the PeerTube instance.", shownUser.constData());
            reply->finish(SignInReply::Refused, QStringLiteral("Incorrect username/email or password"));
            return;
        case PeerTubeTokenAnswer::SecondFactorRequired:
            qCInfo(lcSignIn, "Sign-in of \"%s\" needs a two-factor code.", shownUser.constData());
            reply->finish(SignInReply::SecondFactorRequired, QStringLiteral("Enter the account's two-factor code."));
            return;
        case PeerTubeTokenAnswer::WrongSecondFactor:
            qCWarning(lcSignIn, "Two-factor code of \"%s\" refused by the PeerTube instance.", shownUser.constData());
            reply->finish(SignInReply::Refused, QStringLiteral("Incorrect two-factor code"));
            return;
        // This kind can come from the fetch of the client as well as from the token request. A
        // negative wait means no number of seconds was given.
        case PeerTubeTokenAnswer::TooManyAttempts: {
            const QString reason = result.retryAfterSeconds >= 0
                    ? QStringLiteral("the instance takes no more sign-in attempts for %1 s")
                              .arg(result.retryAfterSeconds)
                    : QStringLiteral("the instance takes no more sign-in attempts for now");
            qCWarning(lcSignIn, "Sign-in of \"%s\" not answered: %s", shownUser.constData(), qUtf8Printable(reason));
            reply->finish(SignInReply::Unreachable, reason);
            return;
        }
        case PeerTubeTokenAnswer::Unanswered:
            qCWarning(lcSignIn, "Sign-in of \"%s\" not answered: %s", shownUser.constData(),
                      qUtf8Printable(result.problem));
            reply->finish(SignInReply::Unreachable, result.problem);
            return;
        }
    });
    return reply;
}

void PeerTubeSignInProvider::admitIfStaff(SignInReply *reply, const PeerTubeTokens &tokens, const QString &user)
{
    QNetworkRequest request = m_session->apiRequest(u"/users/me"_qs);
    // Set by hand because sendAuthorized would send the token the session holds now, not this new
    // one.
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + tokens.access.toUtf8());
    QNetworkReply *answer = m_session->network().get(request);
    connect(answer, &QNetworkReply::finished, reply, [this, reply, answer, tokens, user] {
        answer->deleteLater();
        QByteArray account;
        const Holder holder = holderOf(answer, &account);
        if (holder.outcome == SignInReply::Accepted) {
            qCInfo(lcSignIn, "Sign-in of \"%s\" accepted by the PeerTube instance.", qUtf8Printable(user));
            // The session takes the tokens before the reply finishes, so whoever reacts to the
            // outcome can already send with them.
            m_session->setTokens(tokens, account);
            reply->finish(SignInReply::Accepted, {}, tokens.access);
            return;
        }
        // Tokens that will not be used must not stay valid at the instance.
        m_session->revoke(tokens.access);
        qCWarning(lcSignIn, "Sign-in of \"%s\" not admitted: %s", qUtf8Printable(user), qUtf8Printable(holder.reason));
        // The credentials were accepted a moment ago: a 401 now is the
        // account not being let in, like a plain user.
        const bool notAdmitted = holder.outcome == SignInReply::Refused || holder.outcome == SignInReply::NotPermitted;
        // Only these two outcomes say something about the account. A 500 or a malformed answer
        // stays Unreachable with its own reason, though the tokens are revoked in that case too.
        reply->finish(notAdmitted ? SignInReply::NotPermitted : SignInReply::Unreachable,
                      notAdmitted ? notStaff : holder.reason);
    });
}

SignInReply *PeerTubeSignInProvider::checkSession(const QString &token)
{
    auto *reply = new SignInReply(this);
    // An empty token would otherwise equal the empty access token of a signed-out session and pass
    // for the held one.
    if (token.isEmpty()) {
        reply->finish(SignInReply::Refused, QStringLiteral("No session token."));
        return reply;
    }
    // A stored token from an earlier run becomes the session's when it
    // stands; only the session's own token can be refreshed.
    const bool heldToken = token == m_session->accessToken();
    // With no token held, a token that stands is adopted. With a different one held, it is only
    // checked, and the session keeps its own.
    const bool adopt = !heldToken && m_session->accessToken().isEmpty();
    const auto answered = [this, reply, heldToken, adopt, token](QNetworkReply *answer) {
        QByteArray account;
        const Holder holder = holderOf(answer, &account);
        if (holder.outcome == SignInReply::Accepted) {
            // No refresh token comes with it, so a later 401 for this token cannot be mended by a
            // refresh and is handed to the caller.
            if (adopt)
                m_session->setTokens({token, {}}, account);
            // The check may have refreshed the session on the way; the token passed in has then
            // been replaced, and the new one must be returned.
            reply->finish(SignInReply::Accepted, {}, heldToken ? m_session->accessToken() : token);
            return;
        }
        if (holder.outcome == SignInReply::Refused || holder.outcome == SignInReply::NotPermitted)
            qCInfo(lcSignIn, "Stored session refused by the PeerTube instance: %s", qUtf8Printable(holder.reason));
        else
            qCWarning(lcSignIn, "Session check not answered: %s", qUtf8Printable(holder.reason));
        reply->finish(holder.outcome, holder.reason);
    };
    QNetworkRequest request = m_session->apiRequest(u"/users/me"_qs);
    if (heldToken) {
        m_session->sendAuthorized(reply, request, get, answered);
        return reply;
    }
    // A 401 for a token that is not the session's must not spend the session's refresh token, so
    // this request goes past sendAuthorized and its answer is deleted here.
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    QNetworkReply *answer = m_session->network().get(request);
    connect(answer, &QNetworkReply::finished, reply, [answer, answered] {
        answered(answer);
        answer->deleteLater();
    });
    return reply;
}
