/*
 * Each test sends a window of a local file to the test server's /test/sink path and then checks
 * both ends: the reply's error, status and headers on this side, and what the sink reports having
 * received on the other. One server, started in initTestCase, serves every test, and its counters
 * keep growing, so tests read them before and after and compare only the difference. The usual
 * path is sinkRequest, then put, then waitForEnd, which runs the event loop until the reply is
 * finished. Replies belong to their sender, so the sender has to outlive every look at its reply.
 */
#include "peertube_test_server.h"

#include "platform/peertube/curl_chunk_sender.h"
#include "platform/services/app_modules.h"
#include "platform/services/bounded_answer.h"
#include "platform/signin/sign_in_http.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// CurlChunkSender against the test server over TLS: what arrives is exactly
// the window of the file, on one connection for every chunk; the server is
// always verified; a request that cannot be sent whole is not sent at all;
// answers that never end end at the deadline; the application's proxy is
// taken, with its credentials.
class TstCurlChunkSender : public QObject {
    Q_OBJECT

    PeerTubeTestServer m_server;
    QTemporaryDir m_dir;
    QString m_file;
    // The contents of m_file, kept in memory so that the expected hash of any window can be worked
    // out without reading the file back.
    QByteArray m_bytes;
    QString m_large; // sparse, for transfers that must still be under way

    // The query picks how the sink answers, such as chunked=1 or answer=never. An empty instance
    // means the server's own address; the proxy test passes another host instead.
    QNetworkRequest sinkRequest(const QString &query = {}, const QUrl &instance = {}) const
    {
        // The path is absolute, so resolving replaces the instance's path and keeps its scheme,
        // host and port.
        QUrl url = (instance.isEmpty() ? m_server.instance() : instance).resolved(QUrl(u"/test/sink"_qs));
        url.setQuery(query);
        QNetworkRequest request(url);
        // Tests of verification replace this configuration; all the others need it for the
        // handshake with the test server to succeed.
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        return request;
    }

    // Runs a reply to its end; its finished signal must come exactly once.
    static void waitForEnd(QNetworkReply *reply, int timeoutMs = 30000)
    {
        // The spy counts only from here, after put has returned. A reply that emitted finished
        // inside put would be counted as 0 and fail the comparison below, so even a request
        // refused at once has to report its end later, from the event loop.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, timeoutMs));
        // Delivers what is still queued, so that a second finished signal would be counted too.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
    }

    // The sink's requests and the connections the server accepted, counted
    // before this question's own connection.
    std::pair<int, int> sinkCounts()
    {
        // A manager of its own for each question means a new connection each time, which is why
        // exactly one is taken off the count below.
        QNetworkAccessManager network;
        QNetworkRequest request(m_server.instance().resolved(QUrl(u"/test/sink"_qs)));
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        QNetworkReply *reply = network.get(request);
        QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
        // The deletion waits for the event loop, so the reply can still be read on the next line.
        reply->deleteLater();
        const QJsonObject counts = QJsonDocument::fromJson(reply->readAll()).object();
        // With 5 connections accepted, this question's included, the second number is 4. Requests
        // need no such correction, because these GETs are not among the requests the sink counts.
        return {counts.value(u"requests"_qs).toInt(-1), counts.value(u"connections"_qs).toInt(-1) - 1};
    }
    int sinkCount() { return sinkCounts().first; }

    // Requests whose body the client cut off.
    int sinkCut()
    {
        // The number covers the server's whole run, so callers compare it with an earlier reading.
        QNetworkAccessManager network;
        QNetworkRequest request(m_server.instance().resolved(QUrl(u"/test/sink"_qs)));
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        QNetworkReply *reply = network.get(request);
        QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().value(u"cut"_qs).toInt(-1);
    }

    // Holds the proxy's port and its running totals of tunnels opened and requests refused.
    QJsonObject proxyState() { return m_server.state().value(u"proxy"_qs).toObject(); }

private slots:
    // Runs once before the tests; if a check fails here, Qt Test runs none of them.
    void initTestCase()
    {
        QVERIFY2(m_server.start(true), "Node.js and the pinned packages (scripts/setup)");
        QVERIFY(m_dir.isValid());
        // 3145739 bytes, 11 more than three times 1 MiB, so that cutting the file into 1 MiB
        // chunks leaves a short last one.
        m_bytes.resize(3 * (1 << 20) + 11);
        // Random content makes a window read from the wrong offset give another hash, which a
        // repeated pattern could hide. The fixed seed gives the same numbers on every run.
        QRandomGenerator(20261216).fillRange(reinterpret_cast<quint32 *>(m_bytes.data()), m_bytes.size() / 4);
        m_file = m_dir.filePath(u"video.webm"_qs);
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_bytes), m_bytes.size());
        m_large = m_dir.filePath(u"large.webm"_qs);
        QFile large(m_large);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // Growing an empty file to 1 GiB writes no data, so it costs little time or disk space.
        QVERIFY(large.resize(qint64(1) << 30));
    }

    void aWindowOfTheFileArrivesWhole_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("query");
        QTest::newRow("the whole file") << qint64(0) << qint64(m_bytes.size()) << QString();
        // Covers bytes 1048583 to 2097163, so neither end lies on a 1 MiB boundary.
        QTest::newRow("a window inside") << qint64((1 << 20) + 7) << qint64((1 << 20) + 5) << QString();
        QTest::newRow("the last byte") << qint64(m_bytes.size() - 1) << qint64(1) << QString();
        // An empty window is still a request: it has to arrive, with a content length of 0 and the
        // hash of no bytes.
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QString();
        QTest::newRow("answered in chunks") << qint64(5) << qint64(1000) << u"chunked=1"_qs;
    }

    void aWindowOfTheFileArrivesWhole()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(QString, query);
        QNetworkRequest request = sinkRequest(query);
        // Deliberately unlike the window being sent: the header has to arrive as the caller set
        // it, not as worked out from start and length.
        request.setRawHeader("Content-Range", "bytes 1-2/3");
        // libcurl reads a header line with nothing after the colon as an order to leave that
        // header out, so an empty value needs a form of its own to be sent. The check for x-empty
        // below fails without it.
        request.setRawHeader("X-Empty", "");
        CurlChunkSender sender;
        QNetworkReply *reply = sender.put(request, m_file, start, length, 15000);
        QSignalSpy progress(reply, &QNetworkReply::uploadProgress);
        waitForEnd(reply);

        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), u"application/json; charset=utf-8"_qs);
        const QJsonObject seen = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(seen.value(u"bytes"_qs).toInteger(), length);
        QCOMPARE(seen.value(u"sha256"_qs).toString().toLatin1(),
                 QCryptographicHash::hash(m_bytes.mid(start, length), QCryptographicHash::Sha256).toHex());
        const QJsonObject headers = seen.value(u"headers"_qs).toObject();
        QCOMPARE(headers.value(u"content-range"_qs).toString(), u"bytes 1-2/3"_qs);
        QCOMPARE(headers.value(u"content-type"_qs).toString(), u"application/octet-stream"_qs);
        // The length is announced up front, for an empty window as well.
        QCOMPARE(headers.value(u"content-length"_qs).toString(), QString::number(length));
        QCOMPARE(headers.value(u"host"_qs).toString(), m_server.instance().authority());
        QVERIFY(headers.contains(u"x-empty"_qs));
        // libcurl can add this header to larger uploads and then hold the body back until the
        // server answers it or a short wait runs out.
        QVERIFY(!headers.contains(u"expect"_qs));
        // An empty window has no bytes to report, so progress is asked for only when there are
        // some.
        if (length > 0) {
            QVERIFY(!progress.isEmpty());
            // Progress counts the bytes of the window alone, not the request's headers or the size
            // of the file.
            QCOMPARE(progress.last().at(0).toLongLong(), length);
        }
    }

    // The app has no sender linked in: its sender comes from the transfer
    // module and sends a window of the file as the linked one does. With
    // neither, an upload gets a reason.
    void theAppsSenderComesFromItsModule()
    {
        QString problem;
        // The symbol is looked up by name and cast to MakeChunkSender, so nothing but the
        // agreement between module and caller ensures that the signature matches.
        const auto make = reinterpret_cast<MakeChunkSender>(AppModules::resolve(
                u"quorvell-transfer"_qs, makeChunkSenderSymbol, {QStringLiteral(QUORVELL_MODULE_FOLDER)}, &problem));
        QVERIFY2(make, qPrintable(problem));
        // The maker returns a bare pointer, and the caller owns the sender.
        const std::unique_ptr<ChunkSender> sender(make());
        QNetworkReply *reply = sender->put(sinkRequest(), m_file, 7, 1000, 15000);
        waitForEnd(reply);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"sha256"_qs).toString().toLatin1(),
                 QCryptographicHash::hash(m_bytes.mid(7, 1000), QCryptographicHash::Sha256).toHex());

        const QTemporaryDir empty;
        // With no linked maker left, make has to turn to the module, and the empty folder has
        // none. The setting is shared by the whole process, so the guard below restores it even
        // when a check returns early.
        ChunkSenders::useLinked(nullptr);
        const auto relink =
                qScopeGuard([] { ChunkSenders::useLinked([]() -> ChunkSender * { return new CurlChunkSender; }); });
        // Has to come before the call that logs the warning. It also demands the warning: the test
        // fails if no such message appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Module quorvell-transfer did not load: "_qs));
        QVERIFY(!ChunkSenders::make({empty.path()}, &problem));
        QCOMPARE(problem, u"Uploads cannot be sent from here: the transfer module did not load."_qs);
    }

    // The connection, and its TLS session, carry over from chunk to chunk.
    void chunksShareOneConnection()
    {
        const auto [requestsBefore, connectionsBefore] = sinkCounts();
        CurlChunkSender sender;
        const qint64 chunk = 1 << 20;
        // The chunks start at 0, 1048576, 2097152 and 3145728, and the last is 11 bytes long,
        // which makes the four requests expected below.
        for (qint64 start = 0; start < m_bytes.size(); start += chunk) {
            QNetworkReply *reply =
                    sender.put(sinkRequest(), m_file, start, std::min(chunk, m_bytes.size() - start), 15000);
            // Each chunk ends before the next is put, so the connection is free to be used again.
            waitForEnd(reply);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        }
        // If the first question was connection 10, it returned 9. The sender then opens the 11th
        // and this question the 12th, so it returns 11, and the difference is 2. A sender that
        // opened a connection for each chunk would make it 5.
        const auto [requestsAfter, connectionsAfter] = sinkCounts();
        QCOMPARE(requestsAfter - requestsBefore, 4);
        // The sender's one, and the first question's.
        QCOMPARE(connectionsAfter - connectionsBefore, 2);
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
        // The default configuration does not include the test server's certificate among those it
        // trusts, so the handshake has to fail.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (asksForNoVerification)
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        request.setSslConfiguration(configuration);
        CurlChunkSender sender;
        QNetworkReply *reply = sender.put(request, m_file, 0, 4096, 15000);
        waitForEnd(reply);

        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        // An unchanged count shows that no request got through, whatever error the reply gives.
        QCOMPARE(sinkCount(), before);
    }

    void aRequestThatCannotBeSentWholeIsNotSent_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("error");
        const int badField = int(QNetworkReply::ProtocolInvalidOperationError);
        // A line break would end the field early and turn the rest into a header of its own, so
        // the request is refused, not cleaned up and sent.
        QTest::newRow("a line break in a value")
                << QByteArray("X-Test") << QByteArray("a\r\nX-Injected: 1") << qint64(10) << badField;
        QTest::newRow("a bare line feed in a value")
                << QByteArray("X-Test") << QByteArray("a\nX-Injected: 1") << qint64(10) << badField;
        QTest::newRow("a line break in a name")
                << QByteArray("X-Injected: 1\r\nX-Test") << QByteArray("a") << qint64(10) << badField;
        // One byte more than the file holds: the announced length could never be met, and the
        // server would wait for a byte that does not come.
        QTest::newRow("a window past the file's end")
                << QByteArray("X-Test") << QByteArray("a") << qint64(m_bytes.size() + 1)
                << int(QNetworkReply::UnknownContentError);
    }

    void aRequestThatCannotBeSentWholeIsNotSent()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(qint64, length);
        QFETCH(int, error);
        const int before = sinkCount();
        QNetworkRequest request = sinkRequest();
        request.setRawHeader(name, value);
        CurlChunkSender sender;
        QNetworkReply *reply = sender.put(request, m_file, 0, length, 15000);
        waitForEnd(reply);

        QCOMPARE(int(reply->error()), error);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        // The refusal comes before anything is sent, not halfway through the body.
        QCOMPARE(sinkCount(), before);
    }

    void aFileThatShrinksWhileSentFailsTheReply()
    {
        // A file of its own, since cutting m_file or m_large short would spoil the tests that
        // follow.
        const QString file = m_dir.filePath(u"shrinking.webm"_qs);
        QFile shrinking(file);
        QVERIFY(shrinking.open(QIODevice::WriteOnly));
        QVERIFY(shrinking.resize(qint64(1) << 30));
        shrinking.close();
        CurlChunkSender sender;
        // The deadline is 60 seconds but waitForEnd gives up after 30, so the reply has to fail
        // because of the file and not by running out of time.
        QNetworkReply *reply = sender.put(sinkRequest(), file, 0, qint64(1) << 30, 60000);
        // The first progress signal shows that the transfer has begun with 1 GiB announced; the
        // file is then cut to 1 MiB. Later signals set the same size again, which changes nothing.
        connect(reply, &QNetworkReply::uploadProgress, this, [file] { QFile::resize(file, 1 << 20); });
        waitForEnd(reply);

        QCOMPARE(reply->error(), QNetworkReply::UnknownContentError);
        QVERIFY2(reply->errorString().contains(u"changed while it was being sent"_qs),
                 qPrintable(reply->errorString()));
    }

    // Answers that do not end, or would be too much to hold, end the reply
    // in time; redirects are answers, not followed.
    void answersAreTakenAsTheyCome_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("silence after the body") << u"answer=never"_qs << int(QNetworkReply::TimeoutError) << 0 << 1;
        // Bytes keep coming here, so a deadline that started afresh with each one would never end
        // the reply.
        QTest::newRow("an answer a byte a second")
                << u"answer=trickle"_qs << int(QNetworkReply::TimeoutError) << 0 << 1;
        QTest::newRow("an answer over the size limit")
                << u"answer=large"_qs << int(QNetworkReply::OperationCanceledError) << 0 << 1;
        // The redirect is a success with its own status. The request count of 1 shows that it was
        // not followed.
        QTest::newRow("a redirect") << u"answer=redirect"_qs << int(QNetworkReply::NoError) << 307 << 1;
    }

    void answersAreTakenAsTheyCome()
    {
        QFETCH(QString, query);
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(int, requests);
        const int before = sinkCount();
        CurlChunkSender sender;
        QNetworkReply *reply = sender.put(sinkRequest(query), m_file, 0, m_bytes.size(), 2500);
        QSignalSpy progress(reply, &QNetworkReply::uploadProgress);
        // Well inside the low-speed limit, which is not what ends these.
        waitForEnd(reply, 10000);

        QCOMPARE(int(reply->error()), error);
        QCOMPARE(httpStatusOf(reply), status);
        // An abort gives OperationCanceledError as well, so the error alone does not tell that the
        // size limit ended the reply.
        QCOMPARE(isCutForSize(reply), query == u"answer=large");
        QVERIFY(!progress.isEmpty());
        // The whole body had gone out in every row; it is the answer that ends each reply.
        QCOMPARE(progress.last().at(0).toLongLong(), m_bytes.size());
        QCOMPARE(sinkCount() - before, requests);
        if (status == 307) {
            // The target is left for the caller to read and act on.
            QCOMPARE(reply->rawHeader("Location"), QByteArray("/test/sink?moved=1"));
            QCOMPARE(reply->rawHeader("range"), QByteArray("bytes=0-9"));
        }
    }

    // The application's proxy carries the chunk, with the credentials it
    // asks for; without them the chunk fails as Qt's own replies do.
    void theApplicationProxyIsTaken_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");
        QTest::newRow("with its credentials") << u"uploader"_qs << u"proxy secret"_qs << int(QNetworkReply::NoError);
        QTest::newRow("without credentials")
                << QString() << QString() << int(QNetworkReply::ProxyAuthenticationRequiredError);
        QTest::newRow("with a wrong password")
                << u"uploader"_qs << u"guess"_qs << int(QNetworkReply::ProxyAuthenticationRequiredError);
    }

    void theApplicationProxyIsTaken()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, error);
        // Read before the proxy is set, both for the port and as the starting point for the totals
        // compared below.
        const QJsonObject before = proxyState();
        const int sinkBefore = sinkCount();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_qs,
                                                         quint16(before.value(u"port"_qs).toInt()), user, password));
        // The application proxy holds for the whole process, so it is taken off again on every way
        // out, a failed check included.
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        // Qt passes any proxy by for a loopback name; this one is not
        // loopback, resolves nowhere, and the proxy takes it to the server.
        QUrl instance = m_server.instance();
        instance.setHost(u"peertube.quorvell.test"_qs);
        CurlChunkSender sender;
        QNetworkReply *reply = sender.put(sinkRequest({}, instance), m_file, 0, 4096, 15000);
        waitForEnd(reply);

        QCOMPARE(int(reply->error()), error);
        const QJsonObject after = proxyState();
        const bool through = error == QNetworkReply::NoError;
        QCOMPARE(after.value(u"tunnels"_qs).toInt() - before.value(u"tunnels"_qs).toInt(), through ? 1 : 0);
        // A lower bound, not an exact number: a client may be turned away more than once before it
        // gives up, and one with the right credentials may first be asked for them.
        QVERIFY(after.value(u"refused"_qs).toInt() - before.value(u"refused"_qs).toInt() >= (through ? 0 : 1));
        // A chunk the proxy refuses must not reach the server by a direct connection instead.
        QCOMPARE(sinkCount() - sinkBefore, through ? 1 : 0);
        if (through)
            QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"bytes"_qs).toInt(), 4096);
    }

    // Abort ends the reply at once, and the transfer with it: the upload's
    // next chunk goes out on the same sender straight after.
    void abortEndsTheReplyOnce()
    {
        const int cutBefore = sinkCut();
        CurlChunkSender sender;
        QNetworkReply *reply = sender.put(sinkRequest(), m_large, 0, qint64(1) << 30, 60000);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Waits for the first progress, so that the abort meets a transfer that is really under
        // way.
        QVERIFY(QSignalSpy(reply, &QNetworkReply::uploadProgress).wait(10000));
        reply->abort();
        // A second abort has to change nothing: the error stays, and finished is still counted
        // once below.
        reply->abort();
        // Checked before the event loop runs again, so abort itself has to finish the reply.
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        // The server notices the broken connection a little later, so its count is asked for
        // repeatedly.
        QTRY_COMPARE(sinkCut(), cutBefore + 1);

        QNetworkReply *next = sender.put(sinkRequest(), m_file, 0, 1000, 15000);
        // The shorter wait of 5 seconds fails if the new chunk is held up behind the aborted one.
        waitForEnd(next, 5000);
        QCOMPARE(next->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    // A sender that goes while its chunk is under way stops it, rather
    // than wait for the chunk to end, and takes its reply with it without
    // a word: whoever owns the sender may be going too.
    void aSenderGoneStopsItsTransfer()
    {
        const int cutBefore = sinkCut();
        auto sender = std::make_unique<CurlChunkSender>();
        // A deadline of ten minutes, so that it cannot be what stops the transfer.
        QNetworkReply *reply = sender->put(sinkRequest(), m_large, 0, qint64(1) << 30, 600000);
        // Turns null when the reply is deleted, which makes its end visible without touching freed
        // memory.
        const QPointer<QNetworkReply> watched(reply);
        bool ended = false;
        connect(reply, &QNetworkReply::finished, this, [&ended] { ended = true; });
        QVERIFY(QSignalSpy(reply, &QNetworkReply::uploadProgress).wait(10000));
        sender.reset();
        // No events run between the reset and this check, so the reply has to be deleted within
        // the sender's destructor and not by deleteLater.
        QVERIFY(!watched);
        QVERIFY(!ended);
        QTRY_COMPARE(sinkCut(), cutBefore + 1);
    }
};

// Gives the tests an event loop, which the replies depend on, without needing a display.
QTEST_GUILESS_MAIN(TstCurlChunkSender)
#include "tst_curl_chunk_sender.moc"
