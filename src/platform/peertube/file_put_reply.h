#pragma once

#include "platform/peertube/http_answer_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <optional>

class QTcpSocket;

// A PUT of a window of a file, [start, start + length), written straight
// to a connection of its own and answered as a QNetworkReply. Qt's HTTP
// stack hands a request body to its own thread 16 KiB at a time, a round
// trip between threads for each piece; for a chunk of tens of megabytes
// that made an upload take half again as long as the transfer itself.
//
// The request goes to the URL's host by its name, over TLS with the peer
// always verified when the scheme is https (with the request's SSL
// configuration, whose verification mode cannot be lowered), and asks
// for the connection to close after the answer. Nothing is sent twice:
// a connection that breaks fails the reply, and the caller asks the server
// where the upload stands. An answer is read with HttpAnswerReader, with a
// body of at most 1 MiB; no progress for timeoutMs fails the reply too.
class FilePutReply : public QNetworkReply {
    Q_OBJECT

public:
    FilePutReply(const QNetworkRequest &request, const QString &file, qint64 start, qint64 length, int timeoutMs,
                 QObject *parent = nullptr);
    ~FilePutReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void connectToServer();
    // The request line and fields, or none when a field would break the
    // request's framing.
    std::optional<QByteArray> requestHead() const;
    // Once connected (and encrypted): the request line, the fields, the body.
    void writeHead();
    // Hands the socket more of the file while it holds little.
    void writeBody();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void takeAnswer();
    void failWith(NetworkError code, const QString &problem);
    void end();
    void dropSocket();

    QFile m_file;
    qint64 m_start;
    qint64 m_length;
    qint64 m_handedOver = 0; // of the body, to the socket
    qint64 m_sent = 0;       // of the body, written out by the socket
    qint64 m_headLeft = 0;   // of the request head, still to be written out
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_piece; // of the file, on its way to the socket
    HttpAnswerReader m_answer;
    QByteArray m_body;
    qint64 m_bodyRead = 0;
    QTimer m_stall;
    QElapsedTimer m_progressClock; // since progress was last told
    bool m_over = false;
};
