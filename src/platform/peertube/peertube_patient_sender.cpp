/*
 * Repeats an authorized request while the instance answers 429. Each round goes through the
 * session, and a timer starts the next with a count one higher, so a request's whole state travels
 * in the captured arguments and several can wait side by side. The helpers turn a Retry-After
 * header or that count into a wait.
 */
#include "platform/peertube/peertube_patient_sender.h"

#include "platform/signin/sign_in_http.h"

#include <QLocale>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace PeerTubePatientSender {

namespace {

void attempt(PeerTubeSession &session, QObject *context, const QNetworkRequest &request, PeerTubeSession::Send send,
             PeerTubeSession::AnswerHandler done, Waiting waiting, int attemptsMade)
{
    // The session may be destroyed during a wait; the timer below hangs on context alone, so the
    // session needs its own guard.
    QPointer<PeerTubeSession> sessionAlive(&session);
    session.sendAuthorized(context, request, send,
                           [sessionAlive, context, request, send, done, waiting, attemptsMade](QNetworkReply *answer) {
                               // With maxAttempts 8, the eighth send has attemptsMade 7, and 7 + 1
                               // >= 8 passes its 429 on, after at most seven waits.
                               if (httpStatusOf(answer) != 429 || attemptsMade + 1 >= maxAttempts || !sessionAlive) {
                                   done(answer);
                                   return;
                               }
                               const int seconds = retryAfterSeconds(answer->rawHeader("Retry-After"),
                                                                     backoffSeconds(attemptsMade));
                               if (waiting)
                                   waiting(seconds);
                               QTimer::singleShot(seconds * 1000, context, [=] {
                                   if (sessionAlive)
                                       attempt(*sessionAlive, context, request, send, done, waiting, attemptsMade + 1);
                               });
                           });
}

} // namespace

void send(PeerTubeSession &session, QObject *context, const QNetworkRequest &request, PeerTubeSession::Send send,
          PeerTubeSession::AnswerHandler done, Waiting waiting)
{
    attempt(session, context, request, std::move(send), std::move(done), std::move(waiting), 0);
}

int retryAfterSeconds(const QByteArray &header, int fallback, const QDateTime &now)
{
    const QByteArray value = header.trimmed();
    bool isNumber = false;
    qint64 seconds = value.toLongLong(&isNumber);
    if (!isNumber) {
        // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT".
        const QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(value.chopped(value.endsWith(" GMT") ? 4 : 0)),
                                                     u"ddd, dd MMM yyyy HH:mm:ss"_qs);
        if (!at.isValid())
            return fallback;
        // The parsed text carries no zone and is read as local time; setTimeSpec relabels it as
        // UTC without shifting the clock reading.
        QDateTime utc = at;
        utc.setTimeSpec(Qt::UTC);
        seconds = now.secsTo(utc);
    }
    // A date already past gives a negative count and "0" gives 0; both become 1, while 3600
    // becomes 600.
    return int(std::clamp<qint64>(seconds, 1, 600));
}

bool isPassingStatus(int status)
{
    return status == 0 || status >= 500 || status == 423;
}

int backoffSeconds(int attempt)
{
    // Attempt 5 gives 1 << 5 = 32; from 6 on the shift is skipped, so a large attempt cannot
    // overflow it.
    return attempt >= 6 ? 60 : std::min(60, 1 << attempt);
}

} // namespace PeerTubePatientSender
