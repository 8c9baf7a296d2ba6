/*
 * Holds one instance's client, tokens and network manager, and carries out the exchanges that need
 * them. A token request first passes through withClient, which fetches the client's id and secret
 * if they are not yet held, and a refresh is such a request with its own grant. Authorized
 * requests go out with the held access token, turn to refresh on a 401 and are then sent once
 * more. The tokens change through setTokens alone, which also signals the change. Results arrive
 * through callbacks, some of which run before the call returns.
 */
#include "platform/peertube/peertube_session.h"

#include "platform/services/logging.h"
#include "platform/signin/sign_in_http.h"

#include <QNetworkReply>

PeerTubeSession::PeerTubeSession(const QUrl &instance, QObject *parent) : QObject(parent), m_instance(instance)
{
    // A redirect would carry the password or a token to wherever it points.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network.setTransferTimeout(timeoutMs);
}

QNetworkRequest PeerTubeSession::apiRequest(const QString &path) const
{
    QUrl url = m_instance;
    // setPath replaces whatever path the instance address has, so "/users/me" becomes
    // "/api/v1/users/me".
    url.setPath(u"/api/v1"_qs + path);
    QNetworkRequest request(url);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    return request;
}

void PeerTubeSession::setTokens(const PeerTubeTokens &tokens, const QByteArray &accountAnswer)
{
    m_tokens = tokens;
    // Callers that pass no account answer clear the previous one here, which would otherwise
    // outlive the tokens it was read with.
    m_accountAnswer = accountAnswer;
    emit tokensChanged();
}

void PeerTubeSession::setBearer(QNetworkRequest &request, const QString &token)
{
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
}

// Seconds from a Retry-After given in seconds; -1 when there is none.
static int retryAfterSecondsOf(QNetworkReply *answer)
{
    bool isNumber = false;
    const int seconds = answer->rawHeader("Retry-After").trimmed().toInt(&isNumber);
    // A Retry-After given as a date fails toInt and counts as none, as does a negative number.
    return isNumber && seconds >= 0 ? seconds : -1;
}

// Runs done at once when the client is held, otherwise after the fetch. Only a success is kept, so
// after a failure the next call asks the instance again.
void PeerTubeSession::withClient(QObject *context, std::function<void(const std::optional<Grant> &failure)> done)
{
    if (m_client) {
        done(std::nullopt);
        return;
    }
    QNetworkReply *answer = m_network.get(apiRequest(u"/oauth-clients/local"_qs));
    connect(answer, &QNetworkReply::finished, context, [this, answer, done] {
        answer->deleteLater();
        const int status = httpStatusOf(answer);
        const std::optional<PeerTubeClient> client =
                status == 200 ? readClientAnswer(readWholeAnswer(answer)) : std::nullopt;
        if (client) {
            m_client = client;
            done(std::nullopt);
            return;
        }
        Grant failure;
        failure.httpStatus = status;
        // The instance's rate limit counts this request too, and is
        // usually what stops a sign-in before its token request.
        if (status == 429) {
            failure.answer.kind = PeerTubeTokenAnswer::TooManyAttempts;
            failure.retryAfterSeconds = retryAfterSecondsOf(answer);
        }
        failure.problem = QStringLiteral("the instance's sign-in client could not be had: %1")
                                  .arg(status == 200 ? QStringLiteral("the answer is malformed") : failureOf(answer));
        if (status == 403)
            failure.problem += QStringLiteral(" (an instance answers only to the host name it is configured with)");
        qCWarning(lcSignIn, "PeerTube instance %s: %s", qUtf8Printable(originOf(m_instance)),
                  qUtf8Printable(failure.problem));
        done(failure);
    });
}

void PeerTubeSession::grantTokens(QObject *context, const QList<std::pair<QByteArray, QString>> &grant,
                                  const QString &code, GrantHandler done)
{
    withClient(context, [this, context, grant, code, done](const std::optional<Grant> &clientFailure) {
        if (clientFailure) {
            done(*clientFailure);
            return;
        }
        QList<std::pair<QByteArray, QString>> form {{"client_id", m_client->id}, {"client_secret", m_client->secret}};
        form.append(grant);
        QNetworkRequest request = apiRequest(u"/users/token"_qs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        if (!code.isEmpty())
            request.setRawHeader(QByteArrayLiteral("x-peertube-otp"), code.toUtf8());
        QNetworkReply *answer = m_network.post(request, formBody(form));
        connect(answer, &QNetworkReply::finished, context, [answer, done] {
            answer->deleteLater();
            Grant result;
            result.httpStatus = httpStatusOf(answer);
            result.answer =
                    readTokenAnswer(result.httpStatus, answer->rawHeader("x-peertube-otp"), readWholeAnswer(answer));
            result.retryAfterSeconds = retryAfterSecondsOf(answer);
            // The other kinds speak for themselves, so problem stays empty for them here; refresh
            // then puts in its own text.
            if (result.answer.kind == PeerTubeTokenAnswer::Unanswered) {
                result.problem =
                        result.httpStatus == 200 ? QStringLiteral("the token answer is malformed") : failureOf(answer);
                if (!result.answer.code.isEmpty())
                    result.problem += QStringLiteral(" (%1)").arg(result.answer.code);
            }
            done(result);
        });
    });
}

void PeerTubeSession::refresh(QObject *context, std::function<void(bool refreshed, const QString &problem)> done)
{
    if (!hasRefreshToken()) {
        done(false, QStringLiteral("no refresh token is held"));
        return;
    }
    // The call that finds the list empty starts the exchange; a second one makes the size 2 and
    // merely waits.
    m_refreshWaiters.append({context, done});
    if (m_refreshWaiters.size() > 1)
        return; // an exchange is under way
    const QList<std::pair<QByteArray, QString>> grant {{"grant_type", u"refresh_token"_qs},
                                                       {"refresh_token", m_tokens.refresh}};
    // The session itself is the context, not the caller's: the exchange has to finish for the
    // other waiters even if the first caller is gone.
    grantTokens(this, grant, {}, [this](const Grant &result) {
        const bool refreshed = result.answer.kind == PeerTubeTokenAnswer::Issued;
        QString problem;
        // On failure, anything but WrongCredentials keeps the tokens, so a later refresh can try
        // again.
        if (refreshed) {
            setTokens(result.answer.tokens);
        } else {
            // A refresh token the instance refused will not stand later either.
            if (result.answer.kind == PeerTubeTokenAnswer::WrongCredentials)
                setTokens({});
            problem = result.problem.isEmpty() ? QStringLiteral("the refresh token was refused") : result.problem;
            qCInfo(lcSignIn, "PeerTube session not refreshed: %s", qUtf8Printable(problem));
        }
        // The list is emptied before the handlers run, so a handler that calls refresh again
        // starts a new exchange and does not change the list being walked.
        const auto waiters = std::exchange(m_refreshWaiters, {});
        for (const auto &[waiter, handler] : waiters) {
            if (waiter)
                handler(refreshed, problem);
        }
    });
}

void PeerTubeSession::sendAuthorized(QObject *context, const QNetworkRequest &request, Send send, AnswerHandler done)
{
    sendWithToken(context, request, std::move(send), std::move(done), true);
}

void PeerTubeSession::sendWithToken(QObject *context, QNetworkRequest request, Send send, AnswerHandler done,
                                    bool mayRefresh)
{
    // The token sent is remembered, to tell later whether the 401 was for the tokens now held or
    // for ones already replaced.
    const QString token = m_tokens.access;
    setBearer(request, token);
    QNetworkReply *answer = send(m_network, request);
    connect(answer, &QNetworkReply::finished, context, [this, context, answer, request, send, done, mayRefresh, token] {
        // An empty access token means the tokens were forgotten meanwhile, which leaves nothing to
        // send again with.
        if (httpStatusOf(answer) != 401 || !mayRefresh || m_tokens.access.isEmpty()) {
            done(answer);
            answer->deleteLater();
            return;
        }
        // Another request may have refreshed the tokens meanwhile.
        if (m_tokens.access != token) {
            answer->deleteLater();
            sendWithToken(context, request, send, done, false);
            return;
        }
        // The 401 is kept until the refresh ends, because it is what done receives when no new
        // tokens come.
        refresh(context, [this, context, answer, request, send, done](bool refreshed, const QString &) {
            if (!refreshed) {
                done(answer);
                answer->deleteLater();
                return;
            }
            answer->deleteLater();
            // mayRefresh is false now, so a second 401 goes to done instead of starting another
            // refresh.
            sendWithToken(context, request, send, done, false);
        });
    });
}

void PeerTubeSession::revoke(const QString &accessToken)
{
    QNetworkRequest request = apiRequest(u"/users/revoke-token"_qs);
    setBearer(request, accessToken);
    QNetworkReply *answer = m_network.post(request, QByteArray());
    // The answer is its own context, since no caller waits for the outcome; a failure is just
    // logged.
    connect(answer, &QNetworkReply::finished, answer, [answer] {
        answer->deleteLater();
        if (httpStatusOf(answer) != 200)
            qCWarning(lcSignIn, "PeerTube session not revoked: %s", qUtf8Printable(failureOf(answer)));
    });
    // Forgotten without waiting for the answer, so the tokens go even if the instance cannot be
    // reached. Revoking a token that is not the held one leaves the session's own in place.
    if (m_tokens.access == accessToken)
        setTokens({});
}
