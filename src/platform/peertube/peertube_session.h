#pragma once

#include "platform/peertube/peertube_answers.h"
#include "platform/services/bounded_answer.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QNetworkReply;

// One administrator's connection to a PeerTube instance, shared by the
// sign-in provider and whatever else speaks to the instance: its address,
// its OAuth client (fetched once per run), and the access and refresh
// tokens, which are held in memory only. Requests go to the instance by
// the host name it was configured with (the instance answers only to that),
// over HTTPS with TLS always verified, and follow no redirect. Nothing here
// logs a token, a password or the client secret.
class PeerTubeSession : public QObject {
    Q_OBJECT

public:
    static constexpr int timeoutMs = 15'000;

    explicit PeerTubeSession(const QUrl &instance, QObject *parent = nullptr);

    QUrl instance() const { return m_instance; }

    // A request for path under the instance's /api/v1.
    QNetworkRequest apiRequest(const QString &path) const;
    QNetworkAccessManager &network() { return m_network; }

    // For tests, which trust their own certificate this way; verification
    // itself cannot be turned off.
    void setSslConfiguration(const QSslConfiguration &configuration) { m_ssl = configuration; }

    QString accessToken() const { return m_tokens.access; }
    bool hasRefreshToken() const { return !m_tokens.refresh.isEmpty(); }
    // accountAnswer is the instance's answer to GET /users/me with these
    // tokens when their sign-in has just read it, so that who is signed in
    // need not be asked again at once. It is handed out once, the moment
    // it is fresh (empty otherwise, and after new tokens).
    void setTokens(const PeerTubeTokens &tokens, const QByteArray &accountAnswer = {});
    QByteArray takeAccountAnswer() { return std::exchange(m_accountAnswer, {}); }

    struct Grant {
        PeerTubeTokenAnswer answer;
        int httpStatus = 0;
        int retryAfterSeconds = -1; // from a 429's Retry-After, when given in seconds
        QString problem;            // for people, when the answer is not usable; never a secret
    };
    using GrantHandler = std::function<void(const Grant &)>;

    // Asks the token endpoint for tokens with grant's fields (the client's
    // id and secret are added), sending code as the two-factor code when
    // given. done runs unless context is gone by then.
    void grantTokens(QObject *context, const QList<std::pair<QByteArray, QString>> &grant, const QString &code,
                     GrantHandler done);

    // Exchanges the refresh token for a new pair, which replaces the old
    // one. Calls made while an exchange runs wait for it rather than
    // spending the refresh token a second time.
    void refresh(QObject *context, std::function<void(bool refreshed, const QString &problem)> done);

    using Send = std::function<QNetworkReply *(QNetworkAccessManager &, const QNetworkRequest &)>;
    using AnswerHandler = std::function<void(QNetworkReply *)>;

    // Sends request with the access token as its bearer. When the instance
    // answers 401 and a refresh token is held, the tokens are refreshed
    // once and the request sent again. done gets the last answer, which is
    // deleted after it returns.
    void sendAuthorized(QObject *context, const QNetworkRequest &request, Send send, AnswerHandler done);

    // Ends the session of access token at the instance, its refresh token
    // with it, and forgets the tokens if they are the ones held.
    void revoke(const QString &accessToken);

signals:
    // The tokens were set, refreshed or forgotten.
    void tokensChanged();

private:
    void withClient(QObject *context, std::function<void(const std::optional<Grant> &failure)> done);
    void sendWithToken(QObject *context, QNetworkRequest request, Send send, AnswerHandler done, bool mayRefresh);
    static void setBearer(QNetworkRequest &request, const QString &token);

    QUrl m_instance;
    BoundedNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_ssl;
    std::optional<PeerTubeClient> m_client;
    PeerTubeTokens m_tokens;
    QByteArray m_accountAnswer;
    QList<std::pair<QPointer<QObject>, std::function<void(bool, const QString &)>>> m_refreshWaiters;
};
