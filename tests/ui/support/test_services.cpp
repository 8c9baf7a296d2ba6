/*
 * Swaps the services in PlatformServices for the ones a test asks for: fakes it can steer, or real
 * ones working on files and servers set up here. Numbered names under m_dir give each call a path
 * of its own, so one test's data does not reach the next. Local accounts need an order of calls:
 * useLocalSignIn() picks a new data home, and addAccountWithTool() then writes to that one.
 * sessionTokenFor() signs in through whichever service is registered at the time.
 */
#include "test_services.h"

#include "platform/catalog/local_catalog.h"
#include "platform/host/platform_services.h"
#include "platform/preferences/json_file_preferences_store.h"
#include "platform/signin/local_sign_in_provider.h"
#include "platform/signin/oidc_sign_in_provider.h"
#include "support/fake_video_probe.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

TestServices *TestServices::create(QQmlEngine *, QJSEngine *)
{
    // One instance serves all engines, so the counters carry on and paths do not repeat when a new
    // engine is made.
    static TestServices instance;
    // The object is static, so an engine must never delete it.
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

bool TestServices::usePreferencesFile(const QVariant &content)
{
    const QString path = m_dir.filePath(QStringLiteral("preferences-%1.json").arg(++m_files));
    // Without a valid value no file is made and the store opens on a missing path; an empty string
    // gives an empty file instead.
    if (content.isValid()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(content.toString().toUtf8());
    }
    auto store = std::make_unique<JsonFilePreferencesStore>(path);
    store->open();
    // Waits for the load before the store is handed over, so screens start with its values. If it
    // takes over five seconds the store is registered all the same and the result is false.
    const bool ok = QTest::qWaitFor([&store] { return store->isLoaded(); }, 5000);
    PlatformServices::instance().registerPreferences(std::move(store));
    return ok;
}

FakeSignInService *TestServices::useFakeSignIn()
{
    auto service = std::make_unique<FakeSignInService>();
    // Taken before the move, which leaves service empty; from then on the pointer is only borrowed
    // from the registry.
    FakeSignInService *fake = service.get();
    PlatformServices::instance().registerSignIn(std::move(service));
    return fake;
}

FakePickerService *TestServices::useFakePicker()
{
    auto service = std::make_unique<FakePickerService>();
    FakePickerService *fake = service.get();
    PlatformServices::instance().registerPicker(std::move(service));
    return fake;
}

FakeCatalogService *TestServices::useFakeCatalog()
{
    auto service = std::make_unique<FakeCatalogService>();
    FakeCatalogService *fake = service.get();
    PlatformServices::instance().registerCatalog(std::move(service));
    return fake;
}

CatalogService *TestServices::useLocalCatalog()
{
    // A new folder each time, so the catalog starts without playlists. The catalog itself is the
    // real one; only its video probe is faked.
    const QString folder = m_dir.filePath(QStringLiteral("catalog-%1").arg(++m_catalogs));
    auto service = std::make_unique<LocalCatalog>(folder, [] { return std::make_unique<FakeVideoProbe>(); });
    CatalogService *catalog = service.get();
    PlatformServices::instance().registerCatalog(std::move(service));
    return catalog;
}

void TestServices::removeCatalog()
{
    PlatformServices::instance().registerCatalog(nullptr);
}

void TestServices::removeSignIn()
{
    PlatformServices::instance().registerSignIn(nullptr);
}

// Sets up a file that is awkward in the way kind names and gives its address, or an empty one if
// it could not be set up, so a test can tell a failed setup from the case it wants.
QUrl TestServices::hostileFile(const QString &kind, const QString &name)
{
    const QString folder = m_dir.filePath(QStringLiteral("hostile-%1").arg(++m_files));
    QDir().mkpath(folder);
    if (kind == u"unreadable") {
        // Its folder is a file, so opening it fails for every user, root
        // included (permissions would not stop root).
        const QString notAFolder = QDir(folder).filePath(QStringLiteral("not-a-folder"));
        QFile file(notAFolder);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, '\x5a')) != 4096)
            return {};
        const QString path = QDir(notAFolder).filePath(name);
        // Only a file that really cannot be opened shows what it is for.
        if (QFile(path).open(QIODevice::ReadOnly))
            return {};
        return QUrl::fromLocalFile(path);
    }
    const QString path = QDir(folder).filePath(name);
    if (kind == u"folder")
        return QDir().mkpath(path) ? QUrl::fromLocalFile(path) : QUrl();
    // A "missing" file has its folder but is not made itself. A kind not named here leaves an
    // empty file.
    if (kind != u"missing") {
        // For "huge" the file is resized, not written, to 3 * 2^30 = 3221225472 bytes, more than a
        // signed 32-bit size can hold; the shift is done in qint64 because it would overflow an
        // int.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        if (kind == u"huge")
            file.resize(qint64(3) << 30);
        else if (kind == u"filled" && file.write(QByteArray(4096, '\x5a')) != 4096)
            return {};
    }
    return QUrl::fromLocalFile(path);
}

// Follows m_dataHomes, so accounts added before the latest useLocalSignIn() stay behind in the
// older folder.
QString TestServices::dataHome() const
{
    return m_dir.filePath(QStringLiteral("data-%1").arg(m_dataHomes));
}

void TestServices::useLocalSignIn()
{
    // Counted up first, since the accounts path below is built from dataHome().
    ++m_dataHomes;
    // Where the tool, run with this data home, keeps its accounts.
    const QString accounts = QDir(dataHome()).filePath(QStringLiteral("Quorvell/quorvell-admin/accounts.json"));
    PlatformServices::instance().registerSignIn(std::make_unique<LocalSignInProvider>(accounts));
}

int TestServices::addAccountWithTool(const QString &user, const QString &password)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the tool at the same data home the provider reads, away from the user's own.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(QUORVELL_ACCOUNTS_TOOL), {QStringLiteral("add"), user});
    // The password goes in through standard input, not as an argument; QProcess keeps it until the
    // tool has started. Closing the channel then tells the tool that no more input follows.
    tool.write(password.toUtf8() + '\n');
    tool.closeWriteChannel();
    // Also false when the tool could not be started, so -1 covers both that and a run of over 30
    // seconds.
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitCode();
}

bool TestServices::useOidcSignIn()
{
    if (!m_oidcServer) {
        m_oidcServer = std::make_unique<QProcess>();
        // Errors go to the test's own output, which leaves standard output free for the line read
        // below.
        m_oidcServer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_oidcServer->start(QStringLiteral("node"),
                            {QStringLiteral(QUORVELL_SOURCE_DIR "/tests/servers/oidc/mock_oidc_server.mjs")});
        // The server's first line says that it is ready and where, so nothing is registered before
        // that line has come.
        if (!m_oidcServer->waitForStarted(10000)
            || !QTest::qWaitFor([this] { return m_oidcServer->canReadLine(); }, 20000))
            return false;
        const QByteArray line = m_oidcServer->readLine().trimmed();
        if (!line.startsWith("ISSUER "))
            return false;
        // "ISSUER " is seven characters long, so mid(7) leaves just the address. It is kept for
        // later calls, which skip the start.
        m_oidcIssuer = QUrl(QString::fromUtf8(line.mid(7)));
        connect(qApp, &QCoreApplication::aboutToQuit, m_oidcServer.get(), &QProcess::terminate);
    }
    PlatformServices::instance().registerSignIn(
            std::make_unique<OidcSignInProvider>(m_oidcIssuer, QStringLiteral("quorvell-admin"), QString()));
    return true;
}

QString TestServices::sessionTokenFor(const QString &user, const QString &password)
{
    SignInService *service = PlatformServices::instance().signIn();
    if (!service)
        return {};
    SignInReply *reply = service->signIn(user, password);
    QString token;
    connect(reply, &SignInReply::finished, this, [&token, reply] { token = reply->token(); });
    // Runs the event loop until the reply finishes or 20 seconds pass; a sign-in that gives no
    // token yields an empty string, as does having no service.
    QSignalSpy(reply, &SignInReply::finished).wait(20000);
    return token;
}
