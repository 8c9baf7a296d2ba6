/*
 * Writes preference files, sound and broken, opens a store on them and checks both the text it
 * gives for the token and that the file stays as written. The tests ask for "token" while the file
 * holds it under "qvadmin.token". Opening is asynchronous, so they go through a helper that waits
 * for the loaded signal, except the one that deletes the store during the read. Warnings are
 * announced to Qt Test before the call that logs them.
 */
#include "platform/preferences/json_file_preferences_store.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <optional>

namespace {

// Hostile files can be large: their digest is kept, not their bytes.
QByteArray digestOf(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

} // namespace

class TestPreferencesStore : public QObject {
    Q_OBJECT

private:
    // One folder serves all the tests, so a file left by one is still there for the next, and the
    // tests keep to different file names.
    QTemporaryDir m_dir;

    // The data-driven token test passes its row tag here, so a tag must also be usable as a file
    // name.
    QString pathFor(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Opens a store on path the way start-up does and waits for it to load.
    static std::unique_ptr<JsonFilePreferencesStore> openStore(const QString &path)
    {
        auto store = std::make_unique<JsonFilePreferencesStore>(path);
        // The spy is attached before open(), so a signal sent during that call is caught too.
        // After five seconds without one the caller gets nullptr, which is why the tests check the
        // store before using it. Unreadable files must also end in this signal.
        QSignalSpy loaded(store.get(), &PreferencesStore::loadedChanged);
        store->open();
        if (!loaded.wait(5000))
            return nullptr;
        return store;
    }

private slots:
    void readsTheTokenFromFileContent_data()
    {
        // The optional keeps two cases apart: without a value no file is written, while an empty
        // value writes a file of zero bytes.
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<QString>("token");

        QTest::newRow("no file") << std::optional<QByteArray>() << QString();
        QTest::newRow("empty file") << std::optional<QByteArray>("") << QString();
        QTest::newRow("JSON array") << std::optional<QByteArray>(R"(["qvadmin.token"])") << QString();
        QTest::newRow("JSON text") << std::optional<QByteArray>(R"("qvadmin.token")") << QString();
        QTest::newRow("prefixed token") << std::optional<QByteArray>("{\"qvadmin.token\": \"abc\"}\n") << u"abc"_qs;
        QTest::newRow("empty token") << std::optional<QByteArray>(R"({ "qvadmin.token": "" })") << QString();
        QTest::newRow("token without prefix is ignored")
                << std::optional<QByteArray>(R"({"token":"abc","other.token":"def"})") << QString();
        // The spaces around the t must come back, so the token is not trimmed.
        QTest::newRow("other prefixed keys beside it")
                << std::optional<QByteArray>(R"({"qvadmin.theme": "x", "qvadmin.token": " t "})") << u" t "_qs;
        QTest::newRow("unicode token") << std::optional<QByteArray>(R"({"qvadmin.token":"\u00e9t\u00e9"})")
                                       << u"été"_qs;
    }

    void readsTheTokenFromFileContent()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QString, token);

        const QString path = pathFor(QTest::currentDataTag());
        if (content)
            QVERIFY(writeFile(path, *content));
        const auto store = openStore(path);
        QVERIFY(store);
        QVERIFY(store->isLoaded());
        // QString compares null and empty as equal, so this does not tell a missing token from one
        // stored as empty text.
        QCOMPARE(store->text(u"token"_qs, QString()), token);

        // The store only reads: the file is as it was, or still absent.
        QCOMPARE(QFileInfo::exists(path), content.has_value());
        if (content)
            QCOMPARE(fileBytes(path), *content);
    }

    void invalidJsonGivesAnEmptyStoreAndKeepsTheFile()
    {
        const QString path = pathFor("broken.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"qvadmin.token": "secret-token-value", )");
        }
        const QByteArray before = digestOf(path);

        // Qt Test fails a test whose announced message never comes, so this line also requires the
        // warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"broken\\.json is not valid JSON"_qs));
        const auto store = openStore(path);
        QVERIFY(store);
        // The default is "none" rather than empty text, so a token wrongly read as empty would
        // show. The file holds a complete key and value before its syntax breaks, and that part
        // must not be used either.
        QCOMPARE(store->text(u"token"_qs, u"none"_qs), u"none"_qs);
        QCOMPARE(digestOf(path), before);
    }

    // Files no one should find there: each gives an empty store with a
    // warning naming the file, and is left byte for byte as it was.
    void hostileFilesGiveAnEmptyStoreAndAreKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("sparseSize"); // grown to this size with zeros when not 0
        QTest::addColumn<QString>("warning");
        // The content begins with a readable token, and the expected warning is about size, not
        // syntax. Growing the file to 104857600 bytes only appends zeros.
        QTest::newRow("100 MB") << QByteArray(R"({"qvadmin.token": "abc"})") << qint64(100) * 1024 * 1024
                                << u"is larger than"_qs;
        // The brackets balance, 10000 opening and 10000 closing, so only the depth is wrong: Qt's
        // parser has a nesting limit.
        QTest::newRow("nested ten thousand deep")
                << QByteArray(10000, '[') + QByteArray(10000, ']') << qint64(0) << u"is not valid JSON"_qs;
        QTest::newRow("not UTF-8") << QByteArray("{\"qvadmin.token\": \"\xff\xfe\xc3\"}") << qint64(0)
                                   << u"is not valid JSON"_qs;
        // The literal is split because E is a hex digit and would otherwise be read as part of
        // \x7f. The length of 10 is given because the content has zero bytes, and without it the
        // array would end at the first one, after 7 bytes.
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10)
                                << qint64(0) << u"is not valid JSON"_qs;
    }

    void hostileFilesGiveAnEmptyStoreAndAreKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, sparseSize);
        QFETCH(QString, warning);
        const QString path = pathFor("hostile.json");
        {
            QFile file(path);
            // The rows share one file name, so what the row before left, up to 100 MB, is cut away
            // first.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(content), content.size());
            if (sparseSize)
                QVERIFY(file.resize(sparseSize));
        }
        const QByteArray before = digestOf(path);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"hostile\\.json "_qs + warning));
        const auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(store->text(u"token"_qs, u"none"_qs), u"none"_qs);
        QCOMPARE(digestOf(path), before);
    }

    // A file no one can open, root included: its folder is a file.
    void aFileThatCannotBeOpenedGivesAnEmptyStore()
    {
        const QString notAFolder = pathFor("not-a-folder");
        const QByteArray content = R"({"qvadmin.token": "abc"})";
        QVERIFY(writeFile(notAFolder, content));
        const QString path = QDir(notAFolder).filePath(u"locked.json"_qs);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot read the preferences file .*locked\\.json"_qs));
        const auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(store->text(u"token"_qs, u"none"_qs), u"none"_qs);
        QCOMPARE(fileBytes(notAFolder), content);
    }

    // The app quits while the file is still being read: the store goes
    // first, and the read that ends later must not call back into it.
    void aStoreDeletedWhileReadingIsNotCalledBack()
    {
        const QString path = pathFor("quit.json");
        QVERIFY(writeFile(path, R"({"qvadmin.token": "abc"})"));

        // The pool's only thread is held, so the read waits behind it.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore held;
        QSemaphore released;
        pool->start([&] {
            held.release();
            released.acquire();
        });
        // Runs on an early return as well, so a failed check cannot leave the pool's thread
        // blocked or the pool limited to one thread. It is declared after the semaphores and so
        // runs before they are destroyed, and waitForDone() makes sure the task that refers to
        // them has ended. On the normal path its release is a second one that nobody waits for.
        const auto restore = qScopeGuard([&] {
            released.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        });
        // Waits until the blocking task is running, so the thread is known to be taken before
        // open() is called.
        held.acquire();

        auto store = std::make_unique<JsonFilePreferencesStore>(path);
        store->open();
        // The order matters: the store goes while the thread is still held, and only then may the
        // read proceed.
        store.reset();
        released.release();

        // A call back into the deleted store trips Qt's assertion in a
        // debug build, and AddressSanitizer in the sanitizer build.
        QVERIFY(pool->waitForDone(10000));
        // A result posted to this thread by the read would still be waiting in the event queue.
        // Delivering it here makes a late call happen inside the test.
        QCoreApplication::sendPostedEvents();
    }

    void aValueThatIsNotTextReadsAsTheDefault()
    {
        const QString path = pathFor("number.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"qvadmin.token": 123456789})");
        }
        // The file is valid JSON, so it loads with no warning announced. The complaint is expected
        // only when the value is asked for as text.
        const auto store = openStore(path);
        QVERIFY(store);
        // The warning names the key and never the value.
        QTest::ignoreMessage(QtWarningMsg, "The stored value under \"token\" is not a text; using the default.");
        QCOMPARE(store->text(u"token"_qs, QString()), QString());
    }

    void aFolderInPlaceOfTheFileGivesAnEmptyStore()
    {
        const QString path = pathFor("folder.json");
        QVERIFY(QDir().mkpath(path));
        // A folder has a warning of its own, different from the one for a file that cannot be
        // opened.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"folder\\.json is not a regular file"_qs));
        const auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(store->text(u"token"_qs, QString()), QString());
        QVERIFY(QFileInfo(path).isDir());
    }

    void changesAfterOpeningAreNotSeen()
    {
        const QString path = pathFor("later.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"qvadmin.token":"first"})");
        // Closing writes out the buffered bytes, so the store finds the whole file.
        file.close();
        const auto store = openStore(path);
        QVERIFY(store);

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"qvadmin.token":"second"})");
        file.close();
        // The store answers from what it read on opening: with "second" on disk, it still gives
        // "first".
        QCOMPARE(store->text(u"token"_qs, QString()), u"first"_qs);
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
