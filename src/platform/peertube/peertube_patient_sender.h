#pragma once

#include "platform/peertube/peertube_session.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <memory>

// Sends authorized requests through a PeerTubeSession and, when the
// instance (or its rate limiter) answers 429, waits as long as its
// Retry-After asks (or backs off when it says nothing) and sends again. An
// instance that is still throttling after maxAttempts gets its 429 through.
namespace PeerTubePatientSender {

constexpr int maxAttempts = 8;

// Told when a wait begins, with its length.
using Waiting = std::function<void(int seconds)>;

void send(PeerTubeSession &session, QObject *context, const QNetworkRequest &request, PeerTubeSession::Send send,
          PeerTubeSession::AnswerHandler done, Waiting waiting = {});

// The wait a Retry-After header asks for, in seconds and within [1, 600],
// or fallback when it gives neither a number of seconds nor an HTTP date.
int retryAfterSeconds(const QByteArray &header, int fallback, const QDateTime &now = QDateTime::currentDateTimeUtc());

// The n-th wait of a back-off (from 0): 1, 2, 4 … seconds, at most 60.
int backoffSeconds(int attempt);

// Whether an answer with this HTTP status (0: none came) may well pass if
// asked again a little later: no answer, a 5xx, or 423 Locked (the instance
// still holds an earlier request of the same upload open, its connection
// dead without closing or a proxy still waiting on it). A 429 is waited
// out by send() itself.
bool isPassingStatus(int status);

} // namespace PeerTubePatientSender
