#pragma once

#include "platform/peertube/chunk_sender.h"
#include "platform/peertube/peertube_session.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QNetworkReply;

// One video sent to a PeerTube instance with its resumable upload: a
// session opened with the video's metadata, then the file in chunks of
// about chunkSeconds of transfer each. Each chunk waits for the answer to
// the one before, a round trip in which nothing is sent: chunks that long
// keep that wait to a few percent even on a slow, distant link, and a 1 GiB
// file on a fast link goes in three chunks. A chunk refused as too large
// (413, as a reverse proxy in front of the instance answers a body over its
// own limit) lowers the cap on chunks to half of it, down to minChunkSize,
// and the upload goes on from where the instance stands. After a broken
// connection, a 5xx, a 423
// (the instance still holds an earlier request open) or a 401 whose token
// refresh failed for a passing reason it asks the instance how much it
// holds and goes on from there, backing off between attempts; a 429 waits
// as the instance asks. Every request has a deadline besides its time-out
// for no progress, so that an answer trickling in cannot hold the upload
// for ever.
// Cancelling deletes the session on the instance.
class PeerTubeUpload : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 minChunkSize = qint64(1) << 20;
    // Far above what chunkSeconds asks for on most links: it only bounds
    // a rate measured wrong. The instance keeps what arrived of a chunk cut
    // off, so a large one loses nothing when the connection breaks.
    static constexpr qint64 maxChunkSize = qint64(1) << 30;
    static constexpr qint64 chunkSeconds = 8;
    static constexpr int maxFailures = 6; // in a row, before the upload gives up

    enum Outcome { Done, Failed, Cancelled };
    Q_ENUM(Outcome)

    // A request of n bytes gets baseMs + n / floorBytesPerSecond to be
    // answered. The floor is far below any link an upload is worth trying
    // on; chunks are sized to chunkSeconds of the link's own speed, so a
    // healthy chunk ends long before its deadline.
    struct Deadline {
        int baseMs = PeerTubeSession::timeoutMs;
        qint64 floorBytesPerSecond = qint64(64) << 10;
    };
    // For every upload from now on; tests shorten it.
    static void setDeadline(Deadline deadline);
    static int deadlineMs(qint64 bytes);

    struct Source {
        QString file;
        qint64 size = 0;
        QByteArray mimeType;
        QJsonObject metadata; // name, channelId, filename, privacy
    };

    // chunkCap is the instance's own limit on a chunk (0: none), which wins
    // over the lower bound; a 413 on a chunk lowers it.
    PeerTubeUpload(std::shared_ptr<PeerTubeSession> session, Source source, qint64 chunkCap, QObject *parent = nullptr);

    // Opens a new upload session, or goes on with the session uploadId
    // begun in an earlier run.
    void start(const QString &uploadId = {});
    void cancel();

    QString uploadId() const { return m_uploadId; }

    // The size of the chunk after one of sent bytes took elapsedMs: about
    // chunkSeconds' worth, within [minChunkSize, maxChunkSize], and never
    // above cap when there is one. The rate leaves out roundTripMs, what a
    // small request took just before: a small first chunk on a distant link
    // is mostly that wait, and counted as sending it would make the link
    // look many times slower than it is.
    static qint64 nextChunkSize(qint64 sent, qint64 elapsedMs, qint64 roundTripMs, qint64 cap);

signals:
    void sessionOpened(const QString &uploadId);
    // done bytes are held by the instance (confirmed is true) or on their way.
    void progress(qint64 done, qint64 total, bool confirmed);
    // Why the upload is not moving, or empty once it moves again.
    void waiting(const QString &why);
    void finished(PeerTubeUpload::Outcome outcome, const QString &reason, qint64 videoId);

private:
    using Handler = std::function<void(QNetworkReply *)>;

    void openSession();
    void sendChunk();
    void askWhereItStands();
    void onChunkAnswer(QNetworkReply *answer, qint64 start, qint64 length);
    // Goes on from the offset a 308 answer names.
    void goOnAfter(QNetworkReply *answer);
    void retryLater(QNetworkReply *answer, std::function<void()> again);
    // Whether answer may be gone by the next attempt.
    bool isTransient(QNetworkReply *answer) const;
    void send(const QNetworkRequest &request, PeerTubeSession::Send sendOnce, Handler done);
    QNetworkRequest uploadRequest() const;
    void finish(Outcome outcome, const QString &reason, qint64 videoId = 0);

    std::shared_ptr<PeerTubeSession> m_session;
    Source m_source;
    qint64 m_cap;
    qint64 m_chunk;
    qint64 m_offset = 0;
    QString m_uploadId;
    int m_failures = 0;
    bool m_cancelled = false;
    bool m_startedOver = false;
    bool m_over = false;
    QPointer<QNetworkReply> m_current;
    // The context of the upload's requests and of their waits: replaced on
    // cancel, so that nothing under way goes on after it.
    std::unique_ptr<QObject> m_requests = std::make_unique<QObject>();
    QTimer m_retry;
    QElapsedTimer m_chunkClock;
    // How long the session's opening, or the question where the upload
    // stands, took: the link's wait, connection included, with next to
    // nothing sent.
    QElapsedTimer m_askClock;
    qint64 m_roundTripMs = 0;
    // Why there is no sender, when there is none.
    QString m_noSender;
    // Last, so that it goes first: its transfers end before the rest.
    std::unique_ptr<ChunkSender> m_chunks;
};
