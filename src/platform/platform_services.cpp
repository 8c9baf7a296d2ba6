#include "platform/platform_services.h"

#include <QJSEngine>

PlatformServices &PlatformServices::instance()
{
    static PlatformServices services;
    return services;
}

PlatformServices *PlatformServices::create(QQmlEngine *, QJSEngine *)
{
    PlatformServices *services = &instance();
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

void PlatformServices::registerPreferences(std::unique_ptr<PreferencesStore> store)
{
    m_preferences = std::move(store);
    emit servicesChanged();
}

void PlatformServices::registerFonts(std::unique_ptr<WebFontLoader> loader)
{
    m_fonts = std::move(loader);
    emit servicesChanged();
}

void PlatformServices::clear()
{
    m_preferences.reset();
    m_fonts.reset();
    emit servicesChanged();
}
