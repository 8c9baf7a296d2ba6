#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

// Reads an HTTP/1.1 answer as its bytes arrive: the status line, the header
// fields, and a body framed by Content-Length, by the chunked transfer
// coding or by the end of the connection. Interim answers (1xx) are passed
// over. Everything is bounded: a head over maxHeadBytes or a body over the
// body limit makes the answer broken rather than a buffer that keeps
// growing.
class HttpAnswerReader {
public:
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    enum State { Reading, Complete, Broken };

    explicit HttpAnswerReader(qsizetype maxBodyBytes = 1 << 20) : m_maxBody(maxBodyBytes) { }

    // Takes the next bytes of the connection. Bytes after a complete
    // answer are ignored.
    State feed(QByteArrayView bytes);
    // The peer closed the connection: a body framed by it is complete,
    // anything else unfinished is broken.
    State endOfStream();

    State state() const { return m_state; }
    int status() const { return m_status; }
    QByteArray reasonPhrase() const { return m_reason; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    // The value of the first field called name (any case), or empty.
    QByteArray header(QByteArrayView name) const;
    QByteArray body() const { return m_body; }
    // Why the answer is broken; for logs.
    QString problem() const { return m_problem; }

private:
    enum Stage { StatusLine, HeaderLines, SizedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, BodyToClose, Done };

    State fail(const QString &problem);
    // The next line of m_pending without its CRLF (a bare LF is taken too),
    // or false when it has not all arrived.
    bool takeLine(QByteArray *line);
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line);
    // How the body is framed, once the head is read.
    bool startBody();
    bool appendBody(QByteArrayView bytes);

    qsizetype m_maxBody;
    State m_state = Reading;
    Stage m_stage = StatusLine;
    QByteArray m_pending;
    qsizetype m_headBytes = 0;
    int m_status = 0;
    QByteArray m_reason;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    qint64 m_left = 0; // of a sized body or of the current chunk
    QString m_problem;
};
