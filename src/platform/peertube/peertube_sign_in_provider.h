#pragma once

#include "platform/peertube/peertube_session.h"
#include "platform/signin/sign_in_service.h"

#include <memory>

// Signs administrators and moderators in to a PeerTube instance with the
// instance's own OAuth client and the password grant, asking for the
// two-factor code when the account has one. The access token is the
// session token; the tokens live in the shared PeerTubeSession, in memory
// only. An account of any other role is refused and the tokens just issued
// for it are revoked.
class PeerTubeSignInProvider : public SignInService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit PeerTubeSignInProvider(std::shared_ptr<PeerTubeSession> session, QObject *parent = nullptr);

    SignInReply *signIn(const QString &user, const QString &password) override;
    SignInReply *signInWithSecondFactor(const QString &user, const QString &password, const QString &code) override;

    // Accepts a token of an administrator or moderator that the instance
    // still takes. When it is the session's own expired token, the session
    // is refreshed once and the reply carries the new access token.
    SignInReply *checkSession(const QString &token) override;

    const std::shared_ptr<PeerTubeSession> &session() const { return m_session; }

private:
    // Finishes reply after asking the instance whose tokens were issued:
    // accepted for staff, who keep them; refused otherwise, and revoked.
    void admitIfStaff(SignInReply *reply, const PeerTubeTokens &tokens, const QString &user);

    std::shared_ptr<PeerTubeSession> m_session;
};
