#include "app/application_settings.h"

#include "app/asset_image_provider.h"
#include "app/dimmed_picture_provider.h"
#include "app/enter_presses_buttons.h"
#include "app/icon_image_provider.h"
#include "app/picture_cache.h"
#include "platform/host/platform_services.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickStyle>

namespace ApplicationSettings {

void applyIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvell"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvell.com"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvell-admin"));
}

void applyLookAndLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    EnterPressesButtons::install();
}

void prepareEngine(QQmlEngine &engine)
{
    // Qt 6.4 does not search the module resource prefix by default.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    // The splash's logo (Assets.appLogo), which its first frame shows.
    engine.addImageProvider(QStringLiteral("asset"), new AssetImageProvider({QStringLiteral("app_logo.png")}));
    engine.addImageProvider(QStringLiteral("dimmed"), new DimmedPictureProvider);
    // The engine does not own its factory, and every engine of a run shares one.
    const CatalogService *catalog = PlatformServices::instance().catalog();
    static PictureCache pictureCache(PictureCache::defaultFolder(), catalog ? catalog->pictureOrigin() : QUrl());
    engine.setNetworkAccessManagerFactory(&pictureCache);
}

QUrl rootViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Quorvell/qml/MyApp.qml"));
}

} // namespace ApplicationSettings
