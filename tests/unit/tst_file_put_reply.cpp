/*
 * Uploads pieces of a local file to a test server and compares what the server reports with the
 * bytes on disk. sinkRequest prepares a request the server accepts, each test builds a
 * FilePutReply from it, and waitForEnd runs the event loop until the reply is over. The server's
 * sink answers an upload with the length, hash and headers it saw, and a GET with its number of
 * requests. Tests of refused uploads read that number before and after, to prove that nothing
 * arrived.
 */
#include "peertube_test_server.h"

#include "platform/peertube/file_put_reply.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// FilePutReply against the test server over TLS: what arrives is exactly
// the window of the file, the server is always verified, and a request
// that cannot be sent whole is not sent at all.
class TstFilePutReply : public QObject {
    Q_OBJECT

    PeerTubeTestServer m_server;
    // Holds the uploaded file and is removed with it at the end. m_file and m_bytes are filled
    // once in initTestCase and stay unchanged, so expected hashes can be taken from memory.
    QTemporaryDir m_dir;
    QString m_file;
    QByteArray m_bytes;

    // The client configuration makes the test server's certificate acceptable;
    // theServerIsAlwaysVerified replaces it to get the opposite.
    QNetworkRequest sinkRequest(const QString &query = {}) const
    {
        QUrl url = m_server.instance().resolved(QUrl(u"/test/sink"_qs));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        return request;
    }

    // Runs a reply to its end; its finished signal must come exactly once.
    static void waitForEnd(FilePutReply &reply)
    {
        // The spy has to be in place before the reply ends, so this is called before the event
        // loop runs again.
        QSignalSpy finished(&reply, &QNetworkReply::finished);
        QVERIFY(QTest::qWaitFor([&] { return reply.isFinished(); }, 30000));
        // Gives a second finished signal that was queued a chance to show up before counting.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
    }

    // Gives -1 when the answer is not the expected JSON. Comparing two counts works because asking
    // for the number does not raise it.
    int sinkCount()
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_server.instance().resolved(QUrl(u"/test/sink"_qs)));
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        QNetworkReply *reply = network.get(request);
        QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
        // Deletion waits for the event loop, so the reply can still be read on the next line.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().value(u"requests"_qs).toInt(-1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(true), "Node.js and the pinned packages (scripts/setup)");
        QVERIFY(m_dir.isValid());
        // 3 MiB and 11 bytes, 3145739 in all, so the end falls on no round block size.
        m_bytes.resize(3 * (1 << 20) + 11);
        // The fixed seed gives the same data in each run. fillRange takes whole 32-bit words,
        // 786434 of them or 3145736 bytes; the last three bytes may hold anything, as the file is
        // written from this same array.
        QRandomGenerator(20261216).fillRange(reinterpret_cast<quint32 *>(m_bytes.data()), m_bytes.size() / 4);
        m_file = m_dir.filePath(u"video.webm"_qs);
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_bytes), m_bytes.size());
    }

    void aWindowOfTheFileArrivesWhole_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("query");
        QTest::newRow("the whole file") << qint64(0) << qint64(m_bytes.size()) << QString();
        // Starts at 1048583 and runs for 1048581 bytes, so neither edge lies on a MiB boundary.
        QTest::newRow("a window inside") << qint64((1 << 20) + 7) << qint64((1 << 20) + 5) << QString();
        // Offset 3145738 with length 1: the window ends exactly where the file does.
        QTest::newRow("the last byte") << qint64(m_bytes.size() - 1) << qint64(1) << QString();
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QString();
        QTest::newRow("answered in chunks") << qint64(5) << qint64(1000) << u"chunked=1"_qs;
    }

    void aWindowOfTheFileArrivesWhole()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(QString, query);
        QNetworkRequest request = sinkRequest(query);
        // Deliberately unrelated to the window sent: the header must arrive as the caller set it,
        // not be worked out from start and length.
        request.setRawHeader("Content-Range", "bytes 1-2/3");
        FilePutReply reply(request, m_file, start, length, 15000);
        QSignalSpy progress(&reply, &QNetworkReply::uploadProgress);
        waitForEnd(reply);

        QCOMPARE(reply.error(), QNetworkReply::NoError);
        QCOMPARE(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject seen = QJsonDocument::fromJson(reply.readAll()).object();
        QCOMPARE(seen.value(u"bytes"_qs).toInteger(), length);
        // The length alone would not reveal a window read from the wrong place; the hash does.
        QCOMPARE(seen.value(u"sha256"_qs).toString().toLatin1(),
                 QCryptographicHash::hash(m_bytes.mid(start, length), QCryptographicHash::Sha256).toHex());
        const QJsonObject headers = seen.value(u"headers"_qs).toObject();
        QCOMPARE(headers.value(u"content-range"_qs).toString(), u"bytes 1-2/3"_qs);
        QCOMPARE(headers.value(u"content-type"_qs).toString(), u"application/octet-stream"_qs);
        QCOMPARE(headers.value(u"host"_qs).toString(), m_server.instance().authority());
        // An empty body has no progress to report, so only the other rows ask for it.
        if (length > 0) {
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last().at(0).toLongLong(), length);
        }
    }

    // Verification cannot be lowered: neither a configuration that does
    // not trust the server nor one that asks for no verification gets a
    // byte to it.
    void theServerIsAlwaysVerified_data()
    {
        QTest::addColumn<bool>("asksForNoVerification");
        QTest::newRow("not trusted") << false;
        QTest::newRow("not trusted, verification off") << true;
    }

    void theServerIsAlwaysVerified()
    {
        QFETCH(bool, asksForNoVerification);
        const int before = sinkCount();
        QNetworkRequest request = sinkRequest();
        // The default configuration does not know the test server's certificate, so the handshake
        // must fail in both rows.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (asksForNoVerification)
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        request.setSslConfiguration(configuration);
        FilePutReply reply(request, m_file, 0, 4096, 15000);
        waitForEnd(reply);

        QCOMPARE(reply.error(), QNetworkReply::SslHandshakeFailedError);
        // No HTTP answer was read, so the attribute is unset and converts to 0.
        QCOMPARE(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        QCOMPARE(sinkCount(), before);
    }

    void aRequestThatCannotBeSentWholeIsNotSent_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("error");
        // Sent as it stands, the line break would end the field and turn the rest into a header of
        // its own.
        QTest::newRow("a line break in a field")
                << QByteArray("a\r\nX-Injected: 1") << qint64(10) << int(QNetworkReply::ProtocolInvalidOperationError);
        // From offset 0 this asks for 3145740 bytes, one more than there are.
        QTest::newRow("a window past the file's end")
                << QByteArray("a") << qint64(m_bytes.size() + 1) << int(QNetworkReply::UnknownContentError);
    }

    void aRequestThatCannotBeSentWholeIsNotSent()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, length);
        QFETCH(int, error);
        const int before = sinkCount();
        QNetworkRequest request = sinkRequest();
        request.setRawHeader("X-Test", header);
        FilePutReply reply(request, m_file, 0, length, 15000);
        waitForEnd(reply);

        QCOMPARE(int(reply.error()), error);
        QCOMPARE(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        QCOMPARE(sinkCount(), before);
    }

    // Over TLS, the reply then ends from within the socket's own signal.
    void aFileThatShrinksWhileSentFailsTheReply()
    {
        const QString file = m_dir.filePath(u"shrinking.webm"_qs);
        // A copy, because the other tests need m_file at its full length.
        QVERIFY(QFile::copy(m_file, file));
        FilePutReply reply(sinkRequest(), file, 0, m_bytes.size(), 15000);
        // The first progress report cuts the file to 1 MiB while 3145739 bytes are promised. Later
        // reports set the same size again, which changes nothing.
        connect(&reply, &QNetworkReply::uploadProgress, this, [file] { QFile::resize(file, 1 << 20); });
        waitForEnd(reply);

        QCOMPARE(reply.error(), QNetworkReply::UnknownContentError);
        QVERIFY2(reply.errorString().contains(u"changed while it was being sent"_qs), qPrintable(reply.errorString()));
    }

    // A server that takes the whole body and never answers: the reply fails
    // once nothing has moved for its time-out, instead of waiting for ever.
    void silenceFailsTheReplyAtItsTimeOut()
    {
        // Half a second is enough here, since the time-out counts from the last movement and not
        // from the start.
        FilePutReply reply(sinkRequest(u"answer=never"_qs), m_file, 0, m_bytes.size(), 500);
        QSignalSpy progress(&reply, &QNetworkReply::uploadProgress);
        waitForEnd(reply);

        QCOMPARE(reply.error(), QNetworkReply::TimeoutError);
        QVERIFY(!progress.isEmpty());
        // The whole body had gone out, so the time-out fell while waiting for the answer.
        QCOMPARE(progress.last().at(0).toLongLong(), m_bytes.size());
    }

    void abortEndsTheReplyOnce()
    {
        FilePutReply reply(sinkRequest(), m_file, 0, m_bytes.size(), 15000);
        QSignalSpy finished(&reply, &QNetworkReply::finished);
        // Waits for the first progress, so that abort meets a transfer under way and not one that
        // has yet to connect.
        QVERIFY(QSignalSpy(&reply, &QNetworkReply::uploadProgress).wait(10000));
        reply.abort();
        reply.abort();
        // Checked without running the event loop: abort ends the reply before it returns, and the
        // second call must change neither the error nor the number of signals.
        QVERIFY(reply.isFinished());
        QCOMPARE(reply.error(), QNetworkReply::OperationCanceledError);
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstFilePutReply)
#include "tst_file_put_reply.moc"
