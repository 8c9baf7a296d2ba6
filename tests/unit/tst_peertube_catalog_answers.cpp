/*
 * Feeds fixed bytes and numbers to functions that read server answers or work out waits and chunk
 * sizes, and compares what comes back. No server, network or shared state is involved, so the
 * tests can run in any order. A slot whose name ends in _data fills a table, and Qt Test runs the
 * slot of the same name once per row, where QFETCH picks the columns by name. listPages and
 * backoff carry their inputs in their own bodies.
 */
#include "platform/peertube/peertube_catalog_answers.h"
#include "platform/peertube/peertube_patient_sender.h"
#include "platform/peertube/peertube_upload.h"

#include <QJsonDocument>
#include <QTest>

// The pure readers of the PeerTube catalog and upload: what an instance, a
// proxy in front of it or the upload library may answer.
class TestPeerTubeCatalogAnswers : public QObject {
    Q_OBJECT

private slots:
    // The range names the first and last stored byte, both inclusive, so the offset to go on from
    // is the last one plus one: 0-1048575 gives 1048576.
    void uploadOffset_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<qint64>("offset"); // -1: unreadable

        QTest::newRow("nothing stored, no header") << QByteArray() << qint64(0);
        // A last byte of -1 is the one negative end that is accepted: -1 + 1 = 0, nothing stored.
        // The -5 further down is unreadable.
        QTest::newRow("nothing stored, said so") << QByteArray("bytes=0--1") << qint64(0);
        QTest::newRow("first byte") << QByteArray("bytes=0-0") << qint64(1);
        QTest::newRow("a chunk") << QByteArray(" bytes=0-1048575 ") << qint64(1048576);
        QTest::newRow("not from the start") << QByteArray("bytes=5-9") << qint64(-1);
        QTest::newRow("negative") << QByteArray("bytes=0--5") << qint64(-1);
        QTest::newRow("other unit") << QByteArray("items=0-9") << qint64(-1);
        // Twenty digits exceed the largest qint64, 9223372036854775807. The answer has to be
        // "unreadable", not a wrapped or truncated offset.
        QTest::newRow("overflowing") << QByteArray("bytes=0-99999999999999999999") << qint64(-1);
    }

    void uploadOffset()
    {
        QFETCH(QByteArray, range);
        QFETCH(qint64, offset);
        // An empty optional becomes -1, which no readable range yields. Unreadable thus stays
        // apart from 0, which means starting at the first byte.
        QCOMPARE(readUploadOffset(range).value_or(-1), offset);
    }

    // The id is taken from the query of the Location header, whatever form the address has and
    // wherever upload_id stands among the parameters. An empty string means there is no usable id.
    void uploadId_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("id");

        QTest::newRow("absolute") << QByteArray("https://tube.example/api/v1/videos/upload-resumable?upload_id=a1-b2")
                                  << u"a1-b2"_qs;
        QTest::newRow("protocol-relative")
                << QByteArray("//tube.example/api/v1/videos/upload-resumable?upload_id=x_y.z") << u"x_y.z"_qs;
        QTest::newRow("relative") << QByteArray("/api/v1/videos/upload-resumable?foo=1&upload_id=abc") << u"abc"_qs;
        QTest::newRow("none") << QByteArray("/api/v1/videos/upload-resumable") << QString();
        // %2F is an encoded slash, so this id would decode to a/../b. It is turned down as a whole
        // rather than cleaned up.
        QTest::newRow("not a plain id") << QByteArray("/x?upload_id=a%2F..%2Fb") << QString();
    }

    void uploadId()
    {
        QFETCH(QByteArray, location);
        QFETCH(QString, id);
        QCOMPARE(readUploadId(location), id);
    }

    // The rows fix which text wins: detail before title, and the message inside an error object
    // before its code. The HTTP status is part of the reason in every row, and stands alone when
    // the body offers no usable text.
    void problems_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");

        QTest::newRow("problem detail") << 403 << QByteArray(R"({"title":"Forbidden","detail":"Not yours"})")
                                        << u"Not yours (HTTP status 403)"_qs;
        QTest::newRow("problem title") << 404 << QByteArray(R"({"title":"Not found"})")
                                       << u"Not found (HTTP status 404)"_qs;
        QTest::newRow("upload library") << 409
                                        << QByteArray(R"({"error":{"code":"FileConflict","message":"File conflict"}})")
                                        << u"File conflict (HTTP status 409)"_qs;
        QTest::newRow("bare error") << 400 << QByteArray(R"({"error":"bad"})") << u"bad (HTTP status 400)"_qs;
        // A plain text body is used as the reason, without its trailing line break.
        QTest::newRow("rate limiter text") << 429 << QByteArray("Too many requests, please try again later.\n")
                                           << u"Too many requests, please try again later. (HTTP status 429)"_qs;
        QTest::newRow("proxy page") << 502 << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                    << u"HTTP status 502"_qs;
        QTest::newRow("empty") << 500 << QByteArray() << u"HTTP status 500"_qs;
    }

    void problems()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        QCOMPARE(problemOf(status, body), reason);
    }

    void thumbnailAddresses_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("address");

        // The widest entry stands second and a thumbnailPath is present too, so taking the first
        // entry or preferring the path would both fail this row.
        QTest::newRow("widest of thumbnails[]")
                << QByteArray(R"({"thumbnails":[{"fileUrl":"https://f.example/s.jpg","width":100},)"
                              R"({"fileUrl":"https://f.example/l.jpg","width":600}],)"
                              R"("thumbnailPath":"/lazy-static/thumbnails/p.jpg"})")
                << u"https://f.example/l.jpg"_qs;
        QTest::newRow("path on the instance") << QByteArray(R"({"thumbnails":[],"thumbnailPath":"/lazy-static/t.jpg"})")
                                              << u"https://tube.example/lazy-static/t.jpg"_qs;
        QTest::newRow("none") << QByteArray(R"({"thumbnailPath":null})") << QString();
        // This text has a scheme of its own, so resolving it against the instance would keep it as
        // it is. The expected result is no address.
        QTest::newRow("no script addresses") << QByteArray("{\"thumbnailPath\":\"javascript:alert(1)\"}") << QString();
    }

    void thumbnailAddresses()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, address);
        QCOMPARE(thumbnailAddressOf(QJsonDocument::fromJson(item).object(), QUrl(u"https://tube.example"_qs)), address);
    }

    // An entry that is not an object, here the 7, is dropped while total stays as the server gave
    // it: 3 in total, 2 items. Code that pages through a list can't take the two numbers for
    // equal. A body without total, or one that is not JSON, gives no page.
    void listPages()
    {
        const auto page = readListPage(R"({"total":3,"data":[{"id":1},7,{"id":2}]})");
        QVERIFY(page);
        QCOMPARE(page->total, 3);
        QCOMPARE(page->items.size(), 2);
        QVERIFY(!readListPage(R"({"data":[]})"));
        QVERIFY(!readListPage("<html></html>"));
    }

    // The expected size is what the measured speed would send in 8 s, held between 1 MiB and 1
    // GiB, then lowered to the cap. A cap of 0 means there is none. 4 MiB in 500 ms is 8 MiB/s,
    // hence 64 MiB.
    void chunkSizes_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("roundTripMs");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("next");

        // The columns are qint64 and Qt Test insists on the exact type for each value, hence this
        // type and the qint64(...) around plain numbers.
        const qint64 mib = 1 << 20;
        QTest::newRow("eight seconds' worth") << 4 * mib << qint64(500) << qint64(0) << qint64(0) << 64 * mib;
        QTest::newRow("slow: at least 1 MiB") << mib << qint64(10000) << qint64(0) << qint64(0) << mib;
        QTest::newRow("fast: at most 1 GiB") << 64 * mib << qint64(10) << qint64(0) << qint64(0) << 1024 * mib;
        QTest::newRow("no time measured") << mib << qint64(0) << qint64(0) << qint64(0) << 1024 * mib;
        QTest::newRow("the instance's cap wins") << 4 * mib << qint64(500) << qint64(0) << 2 * mib << 2 * mib;
        // The cap is applied after the lower bound: 256 KiB stays 256 KiB and is not raised to 1
        // MiB.
        QTest::newRow("even below 1 MiB") << 4 * mib << qint64(500) << qint64(0) << mib / 4 << mib / 4;
        // 1 MiB in 100 ms of which 90 were the link's wait: 10 ms of sending.
        QTest::newRow("the round trip left out") << mib << qint64(100) << qint64(90) << qint64(0) << 800 * mib;
        // 80 - 95 is negative, which must count as no time measured and give the upper bound, not
        // a negative size.
        QTest::newRow("all of it the round trip") << mib << qint64(80) << qint64(95) << qint64(0) << 1024 * mib;
        QTest::newRow("a slow link's round trip") << mib << qint64(8400) << qint64(400) << qint64(0) << mib;
    }

    void chunkSizes()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, roundTripMs);
        QFETCH(qint64, cap);
        QFETCH(qint64, next);
        QCOMPARE(PeerTubeUpload::nextChunkSize(sent, elapsedMs, roundTripMs, cap), next);
    }

    // The result is held between 1 and 600 seconds. The test passes 4 as the fallback, so a 4 in
    // the table means the header was absent or unreadable.
    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("seconds");

        QTest::newRow("seconds") << QByteArray("12") << 12;
        QTest::newRow("zero waits a second") << QByteArray("0") << 1;
        QTest::newRow("at most ten minutes") << QByteArray("86400") << 600;
        // The test's clock stands at 07:28:00, so this date is 30 s ahead. The next one is 60 s
        // behind and is raised to 1.
        QTest::newRow("HTTP date") << QByteArray("Wed, 21 Oct 2026 07:28:30 GMT") << 30;
        QTest::newRow("date gone by") << QByteArray("Wed, 21 Oct 2026 07:27:00 GMT") << 1;
        QTest::newRow("absent: the back-off") << QByteArray() << 4;
        QTest::newRow("garbage: the back-off") << QByteArray("soon") << 4;
    }

    void retryAfter()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, seconds);
        // A fixed time is handed in, so the rows with dates don't depend on the day the test runs.
        const QDateTime now(QDate(2026, 10, 21), QTime(7, 28), Qt::UTC);
        QCOMPARE(PeerTubePatientSender::retryAfterSeconds(header, 4, now), seconds);
    }

    void backoff()
    {
        // Doubles from 1 for attempts counted from 0. Attempt 6 would give 64 and is cut to 60,
        // and the second 60 shows that the wait stays there.
        const QList<int> waits {1, 2, 4, 8, 16, 32, 60, 60};
        for (int attempt = 0; attempt < waits.size(); ++attempt)
            QCOMPARE(PeerTubePatientSender::backoffSeconds(attempt), waits.at(attempt));
    }
};

// Runs without a GUI application. The .moc below is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestPeerTubeCatalogAnswers)
#include "tst_peertube_catalog_answers.moc"
