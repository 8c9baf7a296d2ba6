#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Readers of what a PeerTube instance answers. They see only the HTTP
// status, a header and the body, never the connection, so any bytes can be
// put through them. Error bodies are meant to be problem+json, but the
// layers in front of the instance (a reverse proxy, a rate limiter) may
// answer with anything.

// The instance's own OAuth client, from GET /api/v1/oauth-clients/local.
struct PeerTubeClient {
    QString id;
    QString secret;
};

// A 200 answer's client, or nothing when the body does not name both parts.
std::optional<PeerTubeClient> readClientAnswer(const QByteArray &body);

struct PeerTubeTokens {
    QString access;
    QString refresh; // may be empty
};

struct PeerTubeTokenAnswer {
    enum Kind {
        Issued,
        WrongCredentials,     // unknown user, wrong password, or a refresh token that no longer stands
        SecondFactorRequired, // the password stands; the account also needs its two-factor code
        WrongSecondFactor,
        TooManyAttempts,
        Unanswered, // anything else
    };
    Kind kind = Unanswered;
    PeerTubeTokens tokens; // set only when issued
    // The error code the instance named, when it is a plain identifier
    // (such as "account_waiting_for_approval"); empty otherwise.
    QString code;
};

// An answer of POST /api/v1/users/token. otpHeader is the value of the
// answer's x-peertube-otp header.
PeerTubeTokenAnswer readTokenAnswer(int httpStatus, const QByteArray &otpHeader, const QByteArray &body);

// The role id of a GET /api/v1/users/me answer (0 administrator,
// 1 moderator, 2 user), or nothing when the body names none.
std::optional<int> readUserRole(const QByteArray &body);

// Whether a role may use this app.
bool isStaffRole(int role);
