#pragma once

#include "platform/catalog/catalog_service.h"
#include "platform/fonts/web_font_loader.h"
#include "platform/media/picker_service.h"
#include "platform/media/system_ui_service.h"
#include "platform/preferences/preferences_store.h"
#include "platform/signin/sign_in_service.h"

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

// The registry of platform services: one slot per kind of service. The host
// registers what it supports at start-up (tests register fakes instead);
// screens reach the services only through this registry. A slot stays empty
// when its service could not be registered.
class PlatformServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(PreferencesStore *preferences READ preferences NOTIFY servicesChanged)
    Q_PROPERTY(WebFontLoader *fonts READ fonts NOTIFY servicesChanged)
    Q_PROPERTY(SignInService *signIn READ signIn NOTIFY servicesChanged)
    Q_PROPERTY(SystemUiService *systemUi READ systemUi NOTIFY servicesChanged)
    Q_PROPERTY(PickerService *picker READ picker NOTIFY servicesChanged)
    Q_PROPERTY(CatalogService *catalog READ catalog NOTIFY servicesChanged)

public:
    static PlatformServices &instance();
    static PlatformServices *create(QQmlEngine *, QJSEngine *);

    PreferencesStore *preferences() const { return m_preferences.get(); }
    WebFontLoader *fonts() const { return m_fonts.get(); }
    SignInService *signIn() const { return m_signIn.get(); }
    SystemUiService *systemUi() const { return m_systemUi.get(); }
    PickerService *picker() const { return m_picker.get(); }
    CatalogService *catalog() const { return m_catalog.get(); }

    // Takes ownership; replaces (and destroys) whatever the slot held.
    void registerPreferences(std::unique_ptr<PreferencesStore> store);
    void registerFonts(std::unique_ptr<WebFontLoader> loader);
    void registerSignIn(std::unique_ptr<SignInService> service);
    void registerSystemUi(std::unique_ptr<SystemUiService> service);
    void registerPicker(std::unique_ptr<PickerService> service);
    void registerCatalog(std::unique_ptr<CatalogService> service);

    // Empties every slot. For tests that register their own services.
    void clear();

signals:
    void servicesChanged();

private:
    PlatformServices() = default;

    // Puts service into slot, replacing (and destroying) what it held. The
    // registry owns its services; QML must never collect one it was handed.
    template<typename Service> void fill(std::unique_ptr<Service> &slot, std::unique_ptr<Service> service)
    {
        slot = std::move(service);
        if (slot)
            QJSEngine::setObjectOwnership(slot.get(), QJSEngine::CppOwnership);
        emit servicesChanged();
    }

    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<WebFontLoader> m_fonts;
    std::unique_ptr<SignInService> m_signIn;
    std::unique_ptr<SystemUiService> m_systemUi;
    std::unique_ptr<PickerService> m_picker;
    std::unique_ptr<CatalogService> m_catalog;
};
