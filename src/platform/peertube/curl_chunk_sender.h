#pragma once

#include "platform/peertube/chunk_sender.h"

#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QThread>

#include <memory>

class QNetworkReply;

// Sends the chunks of one upload with libcurl: each a PUT of a window of a
// file, [start, start + length), read straight from the file as the
// connection takes it, and answered as a QNetworkReply like the rest of
// the app's requests. One curl handle serves the whole upload, so its
// connection and TLS session carry over from chunk to chunk.
//
// The peer is always verified, against the system's roots and whatever the
// request's SSL configuration adds; the application's proxy is used, with
// its credentials when it asks for them; no redirect is followed; the
// answer's body is held to wholeAnswerLimitBytes. A chunk ends at its
// deadline, or sooner when nothing has moved for PeerTubeSession's time-out.
//
// The transfers run on a thread of the sender's own, one at a time, each
// driven by curl's multi interface with curl_multi_poll: the easy interface
// alone would block, and could be woken to abort only at its next progress
// call, up to a second later; curl_multi_wakeup ends a wait at once. Qt's
// event loop is not involved, which keeps the socket handling all curl's.
class CurlChunkSender : public QObject, public ChunkSender {
    Q_OBJECT

public:
    explicit CurlChunkSender(QObject *parent = nullptr);
    ~CurlChunkSender() override;

    QNetworkReply *put(const QNetworkRequest &request, const QString &file, qint64 start, qint64 length,
                       int deadlineMs) override;

    struct Transfer;
    struct Outcome;

private:
    class Channel;
    class Reply;

    // The roots to verify request's peer with, in PEM, or empty for the
    // system's own (curl's default).
    QByteArray trustedRoots(const QNetworkRequest &request);
    void deliver(quint64 id, const Outcome &outcome);
    void tell(quint64 id, qint64 sent, qint64 total);
    void stop(const std::shared_ptr<Transfer> &transfer);

    QThread m_thread;
    std::unique_ptr<Channel> m_channel;
    quint64 m_nextId = 0;
    QHash<quint64, QPointer<Reply>> m_replies;
    QList<QSslCertificate> m_rootsFor;
    QByteArray m_roots;
};
