#include "platform/json_file_preferences_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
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

class TestPreferencesStore : public QObject
{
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
