/*
 * Holds the single registry and empties it while the application object still exists. Registering
 * goes through fill(), which swaps the slot and then emits servicesChanged so that QML bindings
 * read the pointers again. A raw pointer read earlier dangles once its slot is replaced or
 * cleared.
 */
#include "platform/host/platform_services.h"

#include <QCoreApplication>
#include <QJSEngine>

PlatformServices &PlatformServices::instance()
{
    static PlatformServices services;
    // The services are Qt objects that need the application object: release
    // them while it still exists, not at static destruction.
    static const bool releasedWithApplication = [] {
        // Runs when the application object is destroyed; as part of a static initializer it is
        // added once, however often instance() is called.
        qAddPostRoutine([] { services.clear(); });
        return true;
    }();
    Q_UNUSED(releasedWithApplication);
    return services;
}

PlatformServices *PlatformServices::create(QQmlEngine *, QJSEngine *)
{
    PlatformServices *services = &instance();
    // The registry is a static object, which the QML engine must not delete.
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

void PlatformServices::registerPreferences(std::unique_ptr<PreferencesStore> store)
{
    fill(m_preferences, std::move(store));
}

void PlatformServices::registerFonts(std::unique_ptr<WebFontLoader> loader)
{
    fill(m_fonts, std::move(loader));
}

void PlatformServices::registerSignIn(std::unique_ptr<SignInService> service)
{
    fill(m_signIn, std::move(service));
}

void PlatformServices::registerSystemUi(std::unique_ptr<SystemUiService> service)
{
    fill(m_systemUi, std::move(service));
}

void PlatformServices::registerPicker(std::unique_ptr<PickerService> service)
{
    fill(m_picker, std::move(service));
}

void PlatformServices::registerCatalog(std::unique_ptr<CatalogService> service)
{
    fill(m_catalog, std::move(service));
}

void PlatformServices::clear()
{
    m_catalog.reset();
    m_picker.reset();
    m_systemUi.reset();
    m_signIn.reset();
    m_preferences.reset();
    m_fonts.reset();
    // Emitted once after the last reset, so listeners find every slot empty.
    emit servicesChanged();
}
