/*
 * Holds the one registry of platform services that C++ and QML share. instance() builds it on
 * first use and arranges for clear() to run when the application object goes; create() hands the
 * same object to QML. The register functions follow one path: store the service, keep QML from
 * owning it, then announce the change.
 */
#include "platform/platform_services.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace {

// The registry owns its services; QML must never collect one it was handed.
void keepOwnership(QObject *service)
{
    if (service)
        QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
}

} // namespace

PlatformServices &PlatformServices::instance()
{
    static PlatformServices services;
    // The services are Qt objects that need the application object: release
    // them while it still exists, not at static destruction.
    static const bool releasedWithApplication = [] {
        qAddPostRoutine([] { services.clear(); });
        return true;
    }();
    Q_UNUSED(releasedWithApplication);
    return services;
}

PlatformServices *PlatformServices::create(QQmlEngine *, QJSEngine *)
{
    PlatformServices *services = &instance();
    // The registry is a static object, so an engine that took ownership would delete what was
    // never allocated with new.
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

void PlatformServices::registerPreferences(std::unique_ptr<PreferencesStore> store)
{
    // Destroys a store registered earlier; the signal comes last so that readers find the new one.
    m_preferences = std::move(store);
    keepOwnership(m_preferences.get());
    emit servicesChanged();
}

void PlatformServices::registerFonts(std::unique_ptr<WebFontLoader> loader)
{
    m_fonts = std::move(loader);
    keepOwnership(m_fonts.get());
    emit servicesChanged();
}

void PlatformServices::registerSignIn(std::unique_ptr<SignInService> service)
{
    m_signIn = std::move(service);
    keepOwnership(m_signIn.get());
    emit servicesChanged();
}

void PlatformServices::registerSystemUi(std::unique_ptr<SystemUiService> service)
{
    m_systemUi = std::move(service);
    keepOwnership(m_systemUi.get());
    emit servicesChanged();
}

void PlatformServices::registerPicker(std::unique_ptr<PickerService> service)
{
    m_picker = std::move(service);
    keepOwnership(m_picker.get());
    emit servicesChanged();
}

void PlatformServices::clear()
{
    m_picker.reset();
    m_systemUi.reset();
    m_signIn.reset();
    m_preferences.reset();
    m_fonts.reset();
    // Emitted after the resets, so that listeners reading the services again find them gone.
    emit servicesChanged();
}
