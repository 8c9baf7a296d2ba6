/*
 * Checks where WebFontLoader takes its font files from, and in what order: shipped assets, then
 * the cache, then a download from a local HTTPS server. Each loader is given its sources by
 * makeLoader(), a signal spy is attached, and only then does loadFamily() start the work, whose
 * results arrive through the event loop. The third argument of variantLoaded names the source, and
 * the server's request count shows whether the network was used. Other tests cover failed
 * downloads, a loader deleted during a read, and the choice of the nearest variant.
 */
#include "platform/fonts/web_font_loader.h"
#include "test_files.h"
#include "test_https_server.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Two real variants are enough to show every path of the loader.
const FontFile &regular()
{
    // Looked up once and kept for the whole run, so the returned reference stays valid. The list
    // must hold this variant, since the result of the search is dereferenced unchecked.
    static const FontFile file =
            *std::find_if(poppinsFontFiles().cbegin(), poppinsFontFiles().cend(), [](const FontFile &f) {
                return f.variant == FontVariant {400, false};
            });
    return file;
}

const FontFile &boldItalic()
{
    static const FontFile file =
            *std::find_if(poppinsFontFiles().cbegin(), poppinsFontFiles().cend(), [](const FontFile &f) {
                return f.variant == FontVariant {700, true};
            });
    return file;
}

// Gives an empty array when the file cannot be read; initTestCase() checks this for the regular
// variant.
QByteArray publishedBytes(const FontFile &file)
{
    QFile source(QStringLiteral(POPPINS_DIR "/") + file.relativePath);
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

} // namespace

class TestWebFontLoader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // One server serves all the tests, so they compare its request count with a reading taken
    // earlier in the same test, not with a fixed number.
    TestHttpsServer m_server;
    int m_run = 0;

    // Only makes up an unused path, such as "cache-1" and then "cache-2"; the folder itself is not
    // created. The counter keeps tests and data rows from finding each other's files.
    QString freshFolder(const char *what)
    {
        return m_dir.filePath(QStringLiteral("%1-%2").arg(QLatin1StringView(what)).arg(++m_run));
    }

    // An empty assets or cache path leaves that source out. The TLS configuration has to be in
    // place before loadFamily() starts a download.
    std::unique_ptr<WebFontLoader> makeLoader(const QString &assets, const QString &cache, const QUrl &base,
                                              const QList<FontFile> &files)
    {
        auto loader = std::make_unique<WebFontLoader>(u"Poppins"_qs, WebFontSources {assets, cache, base, files});
        loader->setSslConfiguration(TestHttpsServer::clientConfiguration());
        return loader;
    }

    void serveGoodFiles()
    {
        for (const FontFile *file : {&regular(), &boldItalic()})
            m_server.setResponse(u"/"_qs + file->relativePath, {200, publishedBytes(*file), {}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.listen());
        QVERIFY(!publishedBytes(regular()).isEmpty());
    }

    // Runs before every test function and every data row, so a bad response set for one row cannot
    // reach the next.
    void init() { m_server.clearResponses(); }

    void downloadIsCheckedUsedAndCached()
    {
        serveGoodFiles();
        const QString cache = freshFolder("cache");
        auto loader = makeLoader({}, cache, m_server.baseUrl(), {regular(), boldItalic()});
        QSignalSpy loaded(loader.get(), &WebFontLoader::variantLoaded);
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        for (const auto &arguments : loaded)
            QCOMPARE(arguments.at(2).toString(), u"download"_qs);
        QVERIFY(loader->isLoaded({400, false}));
        QVERIFY(loader->isLoaded({700, true}));
        QCOMPARE(loader->loadedCount(), 2);
        QVERIFY(QFontDatabase::families().contains(u"Poppins"_qs));
        // The cache stores the file under its plain fileName(), while the server is asked for its
        // relativePath.
        QCOMPARE(fileBytes(QDir(cache).filePath(regular().fileName())), publishedBytes(regular()));

        // Loaded variants are not fetched again in the same run.
        const int requests = m_server.requestCount();
        loader->loadFamily();
        // A request would go out asynchronously, so comparing the count at once would prove
        // nothing.
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(), requests);

        // The next run finds them in the cache, without asking the network.
        auto nextRun = makeLoader({}, cache, m_server.baseUrl(), {regular(), boldItalic()});
        // A second loader on the same cache folder stands for the next start of the app; it shares
        // nothing else with the first but the server.
        QSignalSpy fromCache(nextRun.get(), &WebFontLoader::variantLoaded);
        nextRun->loadFamily();
        QTRY_COMPARE(fromCache.size(), 2);
        QCOMPARE(fromCache.first().at(2).toString(), u"cache"_qs);
        QCOMPARE(m_server.requestCount(), requests);
    }

    void failedDownloadSavesNothingAndIsRetried_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("response");
        QTest::addColumn<QString>("cause");

        const QByteArray good = publishedBytes(regular());
        QByteArray tampered = good;
        // Changing one byte in the middle keeps the length right, so only the digest can give this
        // file away. XOR with a non-zero value is certain to change the byte.
        tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 0x5a);

        QTest::newRow("not found") << TestHttpsServer::Response {404, "gone", {}} << u"HTTP status 404"_qs;
        QTest::newRow("short body") << TestHttpsServer::Response {200, good.left(1000), {}} << u"length 1000 bytes"_qs;
        // Two causes are accepted, as the surplus may be reported as a wrong length or as a failed
        // transfer.
        QTest::newRow("longer body") << TestHttpsServer::Response {200, good + good, {}}
                                     << u"length|download failed"_qs;
        QTest::newRow("wrong digest") << TestHttpsServer::Response {200, tampered, {}} << u"digest does not match"_qs;
        QTest::newRow("redirect to plain HTTP")
                << TestHttpsServer::Response {302, {}, "http://127.0.0.1:9/font.ttf"} << u"download failed"_qs;
        // The response is a mere placeholder here: the test closes the server instead of setting
        // it.
        QTest::newRow("server down") << TestHttpsServer::Response {} << u"download failed"_qs;
    }

    void failedDownloadSavesNothingAndIsRetried()
    {
        QFETCH(TestHttpsServer::Response, response);
        QFETCH(QString, cause);
        // The row is recognised by its name, so the name here and in the data function must stay
        // the same.
        const bool serverDown = QByteArrayView(QTest::currentDataTag()) == "server down";
        const QString path = u"/"_qs + regular().relativePath;
        if (serverDown)
            m_server.close();
        else
            m_server.setResponse(path, response);

        const QString cache = freshFolder("cache");
        auto loader = makeLoader({}, cache, m_server.baseUrl(), {regular()});
        QSignalSpy failed(loader.get(), &WebFontLoader::variantFailed);
        // The cause goes into the pattern unescaped, so the bar in "length|download failed" works
        // as an alternative; the brackets keep it from splitting the whole pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Poppins 400 not loaded, .*("_qs + cause + u")"_qs));
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(!loader->isLoaded({400, false}));
        // This also holds if the loader never created the cache folder.
        QVERIFY(QDir(cache).isEmpty());

        // Mended on the server side, the next attempt succeeds.
        if (serverDown)
            QVERIFY(m_server.listen(m_server.port()));
        // A closed server has just been reopened on its old port, because the loader still holds
        // the base URL it was created with. The good files now replace the bad response.
        serveGoodFiles();
        QSignalSpy loaded(loader.get(), &WebFontLoader::variantLoaded);
        // The same loader is used again, so this also shows that a failure does not rule the
        // variant out for later attempts.
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QVERIFY(loader->isLoaded({400, false}));
    }

    void assetsWinOverCacheAndCacheOverDownload()
    {
        serveGoodFiles();
        const QString assets = freshFolder("assets");
        const QString cache = freshFolder("cache");
        // The same good file is in the assets, in the cache and on the server, so only the
        // reported source can tell which one was taken.
        QVERIFY(writeFile(QDir(assets).filePath(regular().fileName()), publishedBytes(regular())));
        QVERIFY(writeFile(QDir(cache).filePath(regular().fileName()), publishedBytes(regular())));
        const int requests = m_server.requestCount();

        auto withAssets = makeLoader(assets, cache, m_server.baseUrl(), {regular()});
        QSignalSpy fromAsset(withAssets.get(), &WebFontLoader::variantLoaded);
        withAssets->loadFamily();
        QTRY_COMPARE(fromAsset.size(), 1);
        QCOMPARE(fromAsset.first().at(2).toString(), u"asset"_qs);

        // This assets folder is named but never created, which makes the loader move on to the
        // cache.
        auto withCache = makeLoader(freshFolder("no-assets"), cache, m_server.baseUrl(), {regular()});
        QSignalSpy fromCache(withCache.get(), &WebFontLoader::variantLoaded);
        withCache->loadFamily();
        QTRY_COMPARE(fromCache.size(), 1);
        QCOMPARE(fromCache.first().at(2).toString(), u"cache"_qs);
        QCOMPARE(m_server.requestCount(), requests);
    }

    void damagedCacheIsIgnoredAndReplaced()
    {
        serveGoodFiles();
        const QString cache = freshFolder("cache");
        const QString cached = QDir(cache).filePath(regular().fileName());
        // Neither the length nor the content matches the published file.
        QVERIFY(writeFile(cached, QByteArray(4096, 'x')));

        auto loader = makeLoader({}, cache, m_server.baseUrl(), {regular()});
        QSignalSpy loaded(loader.get(), &WebFontLoader::variantLoaded);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Poppins 400: cached copy ignored"_qs));
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(loaded.first().at(2).toString(), u"download"_qs);
        // The download must also have overwritten the damaged copy, or the next start would meet
        // it again.
        QCOMPARE(fileBytes(cached), publishedBytes(regular()));
    }

#ifdef Q_OS_UNIX
    // The app quits while a font file is still being read: the loader goes
    // first, and the read that ends later must not call back into it.
    void aLoaderDeletedWhileReadingIsNotCalledBack()
    {
        const QString assets = freshFolder("assets");
        QVERIFY(QDir().mkpath(assets));
        // A FIFO holds the worker in open() until this thread opens the
        // other end.
        const QByteArray fifo = QFile::encodeName(QDir(assets).filePath(regular().fileName()));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

        auto loader = makeLoader(assets, {}, m_server.baseUrl(), {regular()});
        loader->loadFamily();
        // Deletes the loader while its read is still held up by the FIFO, which has no writer yet.
        loader.reset();

        // Opening the writing end succeeds once the worker waits at the
        // reading end, and lets its open() through.
        int end = -1;
        // With O_NONBLOCK, opening for writing fails until a reader is there, so the macro keeps
        // trying. It may evaluate the expression again after success; testing end first avoids
        // opening a second descriptor.
        QTRY_VERIFY(end >= 0 || (end = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK)) >= 0);
        const QByteArray bytes(4096, 'x');
        // The reader sees the end of the file only once the writing end is closed, so the close
        // has to come before the wait for the pool.
        const auto written = ::write(end, bytes.constData(), bytes.size());
        ::close(end);
        // Compared only after the close, so that a failure here does not leave the descriptor open
        // and the worker waiting.
        QCOMPARE(written, bytes.size());

        // A call back into the deleted loader trips Qt's assertion in a
        // debug build, and AddressSanitizer in the sanitizer build.
        QThreadPool::globalInstance()->waitForDone();
        // A call queued by the worker would run only when this thread handles its events. Sending
        // them after the pool is done makes sure that such a call would show up here.
        QCoreApplication::sendPostedEvents();
    }
#endif

    void nearestVariant_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("expectedWeight");
        QTest::addColumn<bool>("expectedItalic");

        QTest::newRow("no weight given: regular") << 400 << false << 400 << false;
        QTest::newRow("exact semi-bold") << 600 << false << 600 << false;
        QTest::newRow("exact bold italic") << 700 << true << 700 << true;
        // 430 is 30 away from 400 but 70 from 500; in the next row 680 is 20 away from 700 and 80
        // from 600.
        QTest::newRow("between, nearer the lighter") << 430 << false << 400 << false;
        QTest::newRow("between, nearer the heavier") << 680 << true << 700 << true;
        // 350 is 50 away from both 300 and 400, so distance cannot decide and the side of 400
        // does. The next row has the same tie between 600 and 700.
        QTest::newRow("tie at or below 400 goes lighter") << 350 << false << 300 << false;
        QTest::newRow("tie above 400 goes heavier") << 650 << false << 700 << false;
        QTest::newRow("below the lightest") << 1 << false << 100 << false;
        QTest::newRow("above the heaviest") << 1000 << true << 900 << true;
    }

    void nearestVariant()
    {
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(int, expectedWeight);
        QFETCH(bool, expectedItalic);
        QList<FontVariant> variants;
        for (const FontFile &file : poppinsFontFiles())
            variants.append(file.variant);
        // The expected values assume the full set; with a weight missing, the ties and nearest
        // neighbours would be different ones.
        QCOMPARE(variants.size(), 18);
        const FontVariant nearest = nearestFontVariant(variants, weight, italic);
        QCOMPARE(nearest.weight, expectedWeight);
        QCOMPARE(nearest.italic, expectedItalic);
    }

    void nearestVariantFallsBackToTheOtherSlant()
    {
        // No italic is on offer, so the slant gives way and the weight still decides: 650 is 50
        // away from 700 but 250 from 400.
        const FontVariant nearest = nearestFontVariant({{400, false}, {700, false}}, 650, true);
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QCOMPARE(nearest, (FontVariant {700, false}));
    }

    void textOfEveryWeightIsDrawnInItsOwnVariant()
    {
        // The real product setup: all 18 variants shipped with the app.
        auto loader = makeLoader(u":/qt/qml/Quorvell/assets/fonts"_qs, {}, m_server.baseUrl(), poppinsFontFiles());
        QSignalSpy loaded(loader.get(), &WebFontLoader::variantLoaded);
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 18, 10000);
        for (const FontFile &file : poppinsFontFiles()) {
            QFont font(u"Poppins"_qs);
            font.setWeight(QFont::Weight(file.variant.weight));
            font.setItalic(file.variant.italic);
            // QFontInfo describes the font actually matched, while QFont would only repeat the
            // request. A missing variant would thus show up as another weight or slant.
            const QFontInfo info(font);
            QCOMPARE(info.family(), u"Poppins"_qs);
            QCOMPARE(info.weight(), file.variant.weight);
            QCOMPARE(info.italic(), file.variant.italic);
        }
    }
};

// The font database needs a QGuiApplication, which a guiless main would not create.
QTEST_MAIN(TestWebFontLoader)
#include "tst_web_font_loader.moc"
