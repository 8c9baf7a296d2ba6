/*
 * Feeds raw HTTP answers to an HttpAnswerReader and compares the state, status, Range field and
 * body it ends up with. Each table row holds the bytes, whether the connection closes after them,
 * and the expected result. The test hands both to a helper that builds a new reader, feeds it and
 * signals the end of the stream if the row asks for it. Complete, still reading and broken answers
 * share one table, and in broken rows just the state and the presence of a problem text are
 * checked.
 */
#include "platform/peertube/http_answer_reader.h"

#include <QtTest>

// Every answer is read twice, whole and one byte at a time: where the
// connection happens to split an answer must not change what is read.
class TstHttpAnswerReader : public QObject {
    Q_OBJECT

    static HttpAnswerReader read(const QByteArray &bytes, bool closed, bool byteByByte)
    {
        // The limit on the body is 1024 bytes, and the rows about the limit use 1025, the first
        // size past it.
        HttpAnswerReader reader(1024);
        if (byteByByte) {
            // The view points at the loop's own copy of the byte, so it is valid just for the
            // length of this call.
            for (char c : bytes)
                reader.feed(QByteArrayView(&c, 1));
        } else {
            reader.feed(bytes);
        }
        // The close comes after all the bytes. It completes a body that has no stated length and
        // breaks an answer that is still owed bytes.
        if (closed)
            reader.endOfStream();
        return reader;
    }

private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed"); // the server closed the connection after the bytes
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("range"); // the Range field
        QTest::addColumn<QByteArray>("body");

        // The row stream operator wants exactly the column's type, so the enum values are turned
        // into int first.
        const int complete = HttpAnswerReader::Complete;
        const int broken = HttpAnswerReader::Broken;
        const int reading = HttpAnswerReader::Reading;
        QTest::newRow("sized body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
                                    << complete << 200 << QByteArray() << QByteArray("hello");
        // The field name is in lower case here, while the test asks for RANGE, so the lookup has
        // to ignore case.
        QTest::newRow("resume incomplete, no body")
                << QByteArray("HTTP/1.1 308 Resume Incomplete\r\nrange: bytes=0-99\r\nContent-Length: 0\r\n\r\n")
                << false << complete << 308 << QByteArray("bytes=0-99") << QByteArray();
        // The chunks are 4 bytes (hell) and 1 byte (o), then the zero chunk. The answer is
        // complete after the blank line that follows the trailer, and neither extension nor
        // trailer gets into the body.
        QTest::newRow("chunked, with an extension and a trailer")
                << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "4;x=y\r\nhell\r\n1\r\no\r\n0\r\nX-Trailer: 1\r\n\r\n")
                << false << complete << 200 << QByteArray() << QByteArray("hello");
        // With no Content-Length and no chunks, the close alone marks the end of the body.
        QTest::newRow("body up to the close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << true << complete << 200
                                              << QByteArray() << QByteArray("hello");
        // Complete without a length and without a close, because a 204 has no body to wait for.
        QTest::newRow("no body on 204, bare line feeds")
                << QByteArray("HTTP/1.1 204 No Content\nRange: bytes=0-1\n\n") << false << complete << 204
                << QByteArray("bytes=0-1") << QByteArray();
        QTest::newRow("interim answer first")
                << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 308 Resume Incomplete\r\n"
                              "Range: bytes=0-9\r\nContent-Length: 0\r\n\r\n")
                << false << complete << 308 << QByteArray("bytes=0-9") << QByteArray();
        QTest::newRow("no reason phrase") << QByteArray("HTTP/1.1 413\r\nContent-Length: 2\r\n\r\n{}") << false
                                          << complete << 413 << QByteArray() << QByteArray("{}");
        // The second status line must not replace the first, so the status stays 200 and the body
        // stays at two bytes.
        QTest::newRow("bytes after the answer are ignored")
                << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 500 Oops\r\n\r\n") << false
                << complete << 200 << QByteArray() << QByteArray("ok");

        // Three of five bytes have come: not a fault, and the status and partial body can already
        // be read.
        QTest::newRow("still coming") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel") << false
                                      << reading << 200 << QByteArray() << QByteArray("hel");
        QTest::newRow("closed before the whole body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel")
                                                      << true << broken << 200 << QByteArray() << QByteArray("hel");
        QTest::newRow("closed inside a chunk")
                << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel") << true << broken << 200
                << QByteArray() << QByteArray("hel");
        QTest::newRow("closed before the head ends")
                << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true << broken << 200 << QByteArray() << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << broken << 0 << QByteArray()
                                  << QByteArray();
        QTest::newRow("status out of range")
                << QByteArray("HTTP/1.1 999 Huh\r\n\r\n") << false << broken << 0 << QByteArray() << QByteArray();
        QTest::newRow("space before the colon") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhello")
                                                << false << broken << 200 << QByteArray() << QByteArray();
        QTest::newRow("folded field") << QByteArray("HTTP/1.1 200 OK\r\nRange: bytes=0-1\r\n  more\r\n\r\n") << false
                                      << broken << 200 << QByteArray("bytes=0-1") << QByteArray();
        QTest::newRow("two different lengths")
                << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello") << false
                << broken << 200 << QByteArray() << QByteArray();
        QTest::newRow("length not a number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n") << false
                                             << broken << 200 << QByteArray() << QByteArray();
        // The stated length is enough to refuse the answer; no body byte is ever fed.
        QTest::newRow("sized body over the limit") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n")
                                                   << false << broken << 200 << QByteArray() << QByteArray();
        QTest::newRow("body to the close over the limit")
                << QByteArray("HTTP/1.1 200 OK\r\n\r\n") + QByteArray(1025, 'x') << true << broken << 200
                << QByteArray() << QByteArray();
        // Chunk sizes are hexadecimal: 401 is 1025, one byte over the limit.
        QTest::newRow("chunks over the limit")
                << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n") + QByteArray(1025, 'x')
                << false << broken << 200 << QByteArray() << QByteArray();
        QTest::newRow("malformed chunk size")
                << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false << broken << 200
                << QByteArray() << QByteArray();
        QTest::newRow("other transfer coding")
                << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n") << false << broken << 200
                << QByteArray() << QByteArray();
        // Unlike the 100 above, a 101 is not skipped as an interim answer.
        QTest::newRow("switching protocols") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << false
                                             << broken << 101 << QByteArray() << QByteArray();
        // The field value alone is as long as the whole head may be, so the head passes the limit
        // before a blank line comes.
        QTest::newRow("head over the limit")
                << QByteArray("HTTP/1.1 200 OK\r\nX-Big: ") + QByteArray(HttpAnswerReader::maxHeadBytes, 'x') << false
                << broken << 200 << QByteArray() << QByteArray();
    }

    void answers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, body);
        for (bool byteByByte : {false, true}) {
            const HttpAnswerReader reader = read(bytes, closed, byteByByte);
            QCOMPARE(int(reader.state()), state);
            // A problem text is there exactly when the reader is broken, so callers can show it
            // without a fallback.
            QCOMPARE(reader.problem().isEmpty(), state != HttpAnswerReader::Broken);
            if (state == HttpAnswerReader::Broken)
                continue; // what was read before the fault is of no use
            QCOMPARE(reader.status(), status);
            QCOMPARE(reader.header("RANGE"), range);
            QCOMPARE(reader.body(), body);
        }
    }
};

QTEST_GUILESS_MAIN(TstHttpAnswerReader)
#include "tst_http_answer_reader.moc"
