/*
 * Carries one video to the instance as a chain of asynchronous requests, each begun from the
 * answer to the one before. start() opens a session or asks where a known one stands; the offset
 * in the answer leads through goOnAfter() to sendChunk(), and onChunkAnswer() picks the next
 * chunk, a new question, a retry or the end. These requests pass through send(), which gives each
 * a deadline and drops answers that come after a cancel. m_offset follows what the instance
 * reports, not what was sent, and finish() lets only the first outcome out.
 */
#include "platform/peertube/peertube_upload.h"

#include "platform/peertube/peertube_catalog_answers.h"
#include "platform/peertube/peertube_patient_sender.h"
#include "platform/services/bounded_answer.h"
#include "platform/services/logging.h"
#include "platform/signin/sign_in_http.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrlQuery>

#include <limits>

namespace {

const QString waitingForServer = QStringLiteral("Waiting for the server");
const QString waitingForSignIn = QStringLiteral("Waiting for sign-in");
// Marks a reply that its deadline timer aborted, so that statusOf() can tell it from one that
// ended by itself.
const char *const pastDeadline = "quorvellPastDeadline";

// One rule for all uploads in the process, read anew for each request, so a change also reaches
// the later requests of uploads already running.
PeerTubeUpload::Deadline deadlineRule;

// The answer's HTTP status; none (0) for a request cut off at its deadline,
// whatever of its answer had come by then.
int statusOf(QNetworkReply *answer)
{
    return answer->property(pastDeadline).toBool() ? 0 : httpStatusOf(answer);
}

} // namespace

void PeerTubeUpload::setDeadline(Deadline deadline)
{
    deadlineRule = deadline;
}

int PeerTubeUpload::deadlineMs(qint64 bytes)
{
    // At the default floor of 64 KiB/s a 1 MiB chunk gets 16,000 ms on top of baseMs. The sum is
    // made in 64 bits and bounded before the cast, as a large size over a low floor could overflow
    // an int.
    return int(std::min<qint64>(deadlineRule.baseMs + bytes * 1000 / deadlineRule.floorBytesPerSecond,
                                std::numeric_limits<int>::max()));
}

bool PeerTubeUpload::isTransient(QNetworkReply *answer) const
{
    const int status = statusOf(answer);
    if (PeerTubePatientSender::isPassingStatus(status))
        return true;
    // A 401 that the session still holds tokens after: their refresh failed
    // for a passing reason (no answer, a 5xx), not because it was refused.
    return status == 401 && m_session->hasRefreshToken() && !m_session->accessToken().isEmpty();
}

// With no rate measured yet the first chunk is minChunkSize, or the cap when that is smaller: a
// cap of 512 KiB gives a first chunk of 512 KiB. m_noSender has to be declared before m_chunks,
// since make() gets its address while the members are being built.
PeerTubeUpload::PeerTubeUpload(std::shared_ptr<PeerTubeSession> session, Source source, qint64 chunkCap,
                               QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_source(std::move(source)), m_cap(chunkCap),
      m_chunk(chunkCap > 0 ? std::min(minChunkSize, chunkCap) : minChunkSize), m_chunks(ChunkSenders::make(&m_noSender))
{
    m_retry.setSingleShot(true);
}

qint64 PeerTubeUpload::nextChunkSize(qint64 sent, qint64 elapsedMs, qint64 roundTripMs, qint64 cap)
{
    // 1 MiB in 1,200 ms with a round trip of 200 ms counts as 1,000 ms of sending, so the next
    // chunk is 8 MiB. A negative round trip counts as none.
    const qint64 sendingMs = elapsedMs - std::max<qint64>(roundTripMs, 0);
    // When the round trip takes up the whole time there is no rate to work with, and the largest
    // chunk is asked for.
    const qint64 worth = sendingMs > 0 ? sent * 1000 * chunkSeconds / sendingMs : maxChunkSize;
    const qint64 size = std::clamp(worth, minChunkSize, maxChunkSize);
    // Applied after the clamp, so that a cap below minChunkSize still holds.
    return cap > 0 ? std::min(size, cap) : size;
}

void PeerTubeUpload::start(const QString &uploadId)
{
    if (!m_chunks) {
        // Outcomes always come later, as every request's do.
        QMetaObject::invokeMethod(
                this, [this] { finish(Failed, m_noSender); }, Qt::QueuedConnection);
        return;
    }
    if (uploadId.isEmpty()) {
        openSession();
        return;
    }
    // Set before asking, because uploadRequest() builds its URL from it. The offset comes with the
    // answer; nothing is assumed about how far the earlier run got.
    m_uploadId = uploadId;
    askWhereItStands();
}

// The address shared by chunks, the question where the upload stands, and the deletion. It is
// built anew each time, so a session opened in place of a lost one is picked up; m_uploadId must
// be set by then.
QNetworkRequest PeerTubeUpload::uploadRequest() const
{
    QNetworkRequest request = m_session->apiRequest(u"/videos/upload-resumable"_qs);
    QUrl url = request.url();
    QUrlQuery query;
    query.addQueryItem(u"upload_id"_qs, m_uploadId);
    url.setQuery(query);
    request.setUrl(url);
    return request;
}

void PeerTubeUpload::send(const QNetworkRequest &request, PeerTubeSession::Send sendOnce, Handler done)
{
    // The deadline grows with the declared length, so a request with a large body must set this
    // header. The session's opening sets none and gets the bare baseMs.
    const qint64 bytes = request.header(QNetworkRequest::ContentLengthHeader).toLongLong();
    auto tracked = [this, bytes, sendOnce = std::move(sendOnce)](QNetworkAccessManager &network,
                                                                 const QNetworkRequest &r) {
        QNetworkReply *reply = sendOnce(network, r);
        m_current = reply;
        // A time-out for no progress alone lets a server that answers a
        // byte at a time hold the upload for ever. (A chunk's own transfer
        // ends at the same deadline.)
        auto *deadline = new QTimer(reply);
        // The timer is the reply's child and goes with it, so it cannot fire for a reply already
        // deleted.
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, [reply, bytes] {
            qCInfo(lcServices, "An upload request of %lld bytes had no answer by its deadline.", bytes);
            // Marked before the abort, which makes the reply finish: whoever handles that must
            // already read status 0.
            reply->setProperty(pastDeadline, true);
            reply->abort();
        });
        deadline->start(deadlineMs(bytes));
        return reply;
    };
    PeerTubePatientSender::send(
            *m_session, m_requests.get(), request, tracked,
            [this, done = std::move(done)](QNetworkReply *answer) {
                // Cleared before done runs, since done may send the next request and set it again.
                // After a cancel the answer stops here; otherwise the aborted request would look
                // like a failure and be retried.
                m_current = nullptr;
                if (!m_cancelled)
                    done(answer);
            },
            [this](int) { emit waiting(waitingForServer); });
}

void PeerTubeUpload::openSession()
{
    QNetworkRequest request = m_session->apiRequest(u"/videos/upload-resumable"_qs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(m_source.size));
    request.setRawHeader("X-Upload-Content-Type", m_source.mimeType);
    const QByteArray body = QJsonDocument(m_source.metadata).toJson(QJsonDocument::Compact);
    m_askClock.start();
    send(
            request, [body](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.post(r, body); },
            [this](QNetworkReply *answer) {
                // Taken for failed attempts too; the latest value is what onChunkAnswer()
                // subtracts from a chunk's time.
                m_roundTripMs = m_askClock.elapsed();
                const int status = statusOf(answer);
                if (status == 200 || status == 201) {
                    m_uploadId = readUploadId(answer->rawHeader("Location"));
                    if (m_uploadId.isEmpty()) {
                        finish(Failed, QStringLiteral("The instance opened no upload session."));
                        return;
                    }
                    m_failures = 0;
                    // Announced before the first chunk goes, so that a listener can record the id
                    // while there is still something to resume.
                    emit sessionOpened(m_uploadId);
                    goOnAfter(answer);
                    return;
                }
                if (isTransient(answer)) {
                    retryLater(answer, [this] { openSession(); });
                    return;
                }
                finish(Failed,
                       QStringLiteral("The instance refused the video: %1")
                               .arg(problemOf(status, readWholeAnswer(answer))));
            });
}

void PeerTubeUpload::goOnAfter(QNetworkReply *answer)
{
    const std::optional<qint64> offset = readUploadOffset(answer->rawHeader("Range"));
    // An offset beyond the file's end would give sendChunk() a negative length.
    if (!offset || *offset > m_source.size) {
        finish(Failed, QStringLiteral("The instance's answer about the upload cannot be read."));
        return;
    }
    // If the instance reports 524,288 after a chunk of 1,048,576 bytes, the next one starts at
    // 524,288. The confirmed progress may therefore be lower than the unconfirmed figure shown
    // just before.
    m_offset = *offset;
    emit waiting({});
    emit progress(m_offset, m_source.size, true);
    sendChunk();
}

void PeerTubeUpload::sendChunk()
{
    const QFileInfo info(m_source.file);
    // Looked at before every chunk, as the file may be rewritten or removed between two of them.
    // Only the size is compared here; a change that keeps it passes.
    if (!info.exists() || info.size() != m_source.size) {
        finish(Failed, QStringLiteral("%1 changed while it was being sent.").arg(info.fileName()));
        return;
    }
    const qint64 start = m_offset;
    // The last chunk is what remains. Of 2,621,440 bytes with 2,097,152 held and a chunk of 1 MiB,
    // 524,288 are sent, as "bytes 2097152-2621439/2621440": the end is inclusive.
    const qint64 length = std::min(m_chunk, m_source.size - start);
    QNetworkRequest request = uploadRequest();
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    request.setRawHeader(
            "Content-Range",
            QStringLiteral("bytes %1-%2/%3").arg(start).arg(start + length - 1).arg(m_source.size).toLatin1());
    m_chunkClock.start();
    send(
            request,
            [this, start, length](QNetworkAccessManager &network, const QNetworkRequest &r) {
                Q_UNUSED(network);
                // Not through the access manager, which hands a body to
                // its thread 16 KiB at a time: that cost a chunk far more
                // than its transfer.
                QNetworkReply *reply = m_chunks->put(r, m_source.file, start, length, deadlineMs(length));
                // The reply counts from the start of the chunk, so the chunk's own offset is added
                // to give a position in the file.
                connect(reply, &QNetworkReply::uploadProgress, this,
                        [this, start](qint64 sent, qint64) { emit progress(start + sent, m_source.size, false); });
                return reply;
            },
            [this, start, length](QNetworkReply *answer) { onChunkAnswer(answer, start, length); });
}

// Also takes the answer to a question that finds the video complete; length is then 0, which keeps
// it out of the branch for chunks too large.
void PeerTubeUpload::onChunkAnswer(QNetworkReply *answer, qint64 start, qint64 length)
{
    const int status = statusOf(answer);
    if (status == 308) {
        m_failures = 0;
        // Measured only on chunks the instance answered with 308, so a broken transfer does not
        // distort the rate.
        m_chunk = nextChunkSize(length, m_chunkClock.elapsed(), m_roundTripMs, m_cap);
        goOnAfter(answer);
        return;
    }
    if (status == 200 || status == 201) {
        const qint64 videoId = readCreatedId(readWholeAnswer(answer), u"video"_qs);
        if (videoId > 0)
            finish(Done, {}, videoId);
        else
            finish(Failed, QStringLiteral("The instance took the video but did not name it."));
        return;
    }
    if (status == 413 && length > minChunkSize) {
        // A refused chunk of 8 MiB brings the cap to 4 MiB, one of 1.5 MiB to 1 MiB. The cap stays
        // for the rest of the upload, since nextChunkSize() is given it. A 413 on a chunk of
        // minChunkSize or less does not come here, which ends the halving.
        m_cap = std::max(minChunkSize, length / 2);
        m_chunk = std::min(m_chunk, m_cap);
        qCInfo(lcServices, "Upload chunk of %lld bytes too large for the instance; going on with at most %lld.", length,
               m_cap);
        askWhereItStands();
        return;
    }
    if (isTransient(answer)) {
        qCInfo(lcServices, "Upload chunk at %lld of %lld not taken (%s); asking where the upload stands.", start,
               m_source.size, qUtf8Printable(failureOf(answer)));
        // The chunk is not simply sent again: part of it may have arrived, and only the instance
        // knows where to go on.
        retryLater(answer, [this] { askWhereItStands(); });
        return;
    }
    finish(Failed,
           QStringLiteral("The instance refused the video: %1").arg(problemOf(status, readWholeAnswer(answer))));
}

void PeerTubeUpload::askWhereItStands()
{
    QNetworkRequest request = uploadRequest();
    request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    // An empty body with "*" for the range sends no data and only asks; a 308 answer then carries
    // the offset.
    request.setRawHeader("Content-Range", QStringLiteral("bytes */%1").arg(m_source.size).toLatin1());
    m_askClock.start();
    send(
            request,
            [](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.put(r, QByteArray()); },
            [this](QNetworkReply *answer) {
                m_roundTripMs = m_askClock.elapsed();
                const int status = statusOf(answer);
                if (status == 308) {
                    m_failures = 0;
                    goOnAfter(answer);
                } else if (status == 200 || status == 201) {
                    // The whole video is there, as when the answer to the last chunk was lost.
                    // This answer is read for the video's id like that one.
                    onChunkAnswer(answer, m_offset, 0);
                } else if (isTransient(answer)) {
                    retryLater(answer, [this] { askWhereItStands(); });
                } else if (status == 404 && !m_startedOver) {
                    // The instance drops sessions left idle: start a new one.
                    m_startedOver = true;
                    m_uploadId.clear();
                    m_offset = 0;
                    openSession();
                } else {
                    finish(Failed,
                           QStringLiteral("The instance refused the video: %1")
                                   .arg(problemOf(status, readWholeAnswer(answer))));
                }
            });
}

void PeerTubeUpload::retryLater(QNetworkReply *answer, std::function<void()> again)
{
    // Counts failures in a row, as each usable answer sets it back to 0. Six are retried and the
    // seventh ends the upload; backoffSeconds() sees 0 for the first and 5 for the sixth.
    if (++m_failures > maxFailures) {
        finish(Failed, QStringLiteral("The instance cannot be reached: %1").arg(failureOf(answer)));
        return;
    }
    const int seconds = PeerTubePatientSender::retryAfterSeconds(answer->rawHeader("Retry-After"),
                                                                 PeerTubePatientSender::backoffSeconds(m_failures - 1));
    emit waiting(statusOf(answer) == 401 ? waitingForSignIn : waitingForServer);
    // Drops the step connected by the previous retry, which would otherwise run along with the new
    // one.
    m_retry.disconnect();
    connect(&m_retry, &QTimer::timeout, this, std::move(again));
    m_retry.start(seconds * 1000);
}

void PeerTubeUpload::cancel()
{
    if (m_over || m_cancelled)
        return;
    // Set before the abort, so that the handler in send() already sees it and starts nothing new.
    m_cancelled = true;
    m_retry.stop();
    if (m_current)
        m_current->abort();
    m_requests = std::make_unique<QObject>();
    if (m_uploadId.isEmpty()) {
        finish(Cancelled, QStringLiteral("Cancelled."));
        return;
    }
    // The session and what it holds go at once rather than when the
    // instance drops idle sessions.
    m_session->sendAuthorized(
            this, uploadRequest(),
            [](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.deleteResource(r); },
            [this](QNetworkReply *answer) {
                const int status = httpStatusOf(answer);
                if (status != 204 && status != 200 && status != 404)
                    qCWarning(lcServices, "The cancelled upload was not deleted on the instance: %s",
                              qUtf8Printable(failureOf(answer)));
                finish(Cancelled, QStringLiteral("Cancelled."));
            });
}

void PeerTubeUpload::finish(Outcome outcome, const QString &reason, qint64 videoId)
{
    if (m_over)
        return;
    // Set before the signal, so that a slot calling cancel() from it finds the upload over.
    m_over = true;
    m_retry.stop();
    emit finished(outcome, reason, videoId);
}
