#include "platform/json_file_preferences_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestPreferencesStore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString pathFor(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Opens a store on path the way start-up does and waits for it to load.
    static std::unique_ptr<JsonFilePreferencesStore> openStore(const QString &path)
    {
        auto store = std::make_unique<JsonFilePreferencesStore>(path);
        QSignalSpy loaded(store.get(), &PreferencesStore::loadedChanged);
        store->open();
        if (!loaded.wait(5000))
            return nullptr;
        return store;
    }

private slots:
    void readsTheTokenFromFileContent_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<QString>("token");

        QTest::newRow("no file") << std::optional<QByteArray>() << QString();
        QTest::newRow("empty file") << std::optional<QByteArray>("") << QString();
        QTest::newRow("JSON array") << std::optional<QByteArray>(R"(["qvadmin.token"])") << QString();
        QTest::newRow("JSON text") << std::optional<QByteArray>(R"("qvadmin.token")") << QString();
        QTest::newRow("prefixed token") << std::optional<QByteArray>(R"({"qvadmin.token":"abc"})") << u"abc"_qs;
        QTest::newRow("empty token") << std::optional<QByteArray>(R"({"qvadmin.token":""})") << QString();
        QTest::newRow("token without prefix is ignored")
                << std::optional<QByteArray>(R"({"token":"abc","other.token":"def"})") << QString();
        QTest::newRow("other prefixed keys beside it")
                << std::optional<QByteArray>(R"({"qvadmin.theme":"x","qvadmin.token":" t "})") << u" t "_qs;
        QTest::newRow("unicode token") << std::optional<QByteArray>(R"({"qvadmin.token":"\u00e9t\u00e9"})")
                                       << u"été"_qs;
    }

    void readsTheTokenFromFileContent()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QString, token);

        const QString path = pathFor(QTest::currentDataTag());
        if (content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(*content);
        }
        const auto store = openStore(path);
        QVERIFY(store);
        QVERIFY(store->isLoaded());
        QCOMPARE(store->text(u"token"_qs, QString()), token);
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

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"broken\\.json is not valid JSON"_qs));
        const auto store = openStore(path);
        QVERIFY(store);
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
        QTest::newRow("100 MB") << QByteArray(R"({"qvadmin.token": "abc"})") << qint64(100) * 1024 * 1024
                                << u"is larger than"_qs;
        QTest::newRow("nested ten thousand deep")
                << QByteArray(10000, '[') + QByteArray(10000, ']') << qint64(0) << u"is not valid JSON"_qs;
        QTest::newRow("not UTF-8") << QByteArray("{\"qvadmin.token\": \"\xff\xfe\xc3\"}") << qint64(0)
                                   << u"is not valid JSON"_qs;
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

    void anUnreadableFileGivesAnEmptyStore()
    {
        const QString path = pathFor("locked.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"qvadmin.token": "abc"})");
        }
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const auto restore =
                qScopeGuard([&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        if (QFile file(path); file.open(QIODevice::ReadOnly))
            QSKIP("This user reads files whatever their permissions (root); nothing to show here.");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot read the preferences file .*locked\\.json"_qs));
        const auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(store->text(u"token"_qs, u"none"_qs), u"none"_qs);
    }

    void aValueThatIsNotTextReadsAsTheDefault()
    {
        const QString path = pathFor("number.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"qvadmin.token": 123456789})");
        }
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
        file.close();
        const auto store = openStore(path);
        QVERIFY(store);

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"qvadmin.token":"second"})");
        file.close();
        QCOMPARE(store->text(u"token"_qs, QString()), u"first"_qs);
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
