#include "test_services.h"

#include "platform/json_file_preferences_store.h"
#include "platform/platform_services.h"

#include <QFile>
#include <QJSEngine>
#include <QTest>

TestServices *TestServices::create(QQmlEngine *, QJSEngine *)
{
    static TestServices instance;
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

bool TestServices::usePreferencesFile(const QVariant &content)
{
    const QString path = m_dir.filePath(QStringLiteral("preferences-%1.json").arg(++m_files));
    if (content.isValid()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(content.toString().toUtf8());
    }
    auto store = std::make_unique<JsonFilePreferencesStore>(path);
    store->open();
    const bool ok = QTest::qWaitFor([&store] { return store->isLoaded(); }, 5000);
    PlatformServices::instance().registerPreferences(std::move(store));
    return ok;
}

FakeSignInService *TestServices::useFakeSignIn()
{
    auto service = std::make_unique<FakeSignInService>();
    FakeSignInService *fake = service.get();
    PlatformServices::instance().registerSignIn(std::move(service));
    return fake;
}

void TestServices::removeSignIn()
{
    PlatformServices::instance().registerSignIn(nullptr);
}
