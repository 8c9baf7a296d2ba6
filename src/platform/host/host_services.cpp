/*
 * Fills the registry at start-up, one helper per kind of service. The sign-in settings also decide
 * the catalog: with a usable PeerTube instance the sign-in step registers both through a shared
 * session, and the local catalog is skipped. In the other cases, including a sign-in step that
 * failed, the local catalog is tried at the end. A helper that finds no per-user folder for its
 * file logs a warning and returns, which leaves its slot empty and lets the next step run.
 */
#include "platform/host/host_services.h"

#include "platform/catalog/local_catalog.h"
#include "platform/fonts/web_font_loader.h"
#include "platform/host/platform_services.h"
#ifdef QUORVELL_VIDEO_READER_BUILT_IN
#include "platform/catalog/ffmpeg_video_probe.h"
#else
#include "platform/host/deferred_video_probe.h"
#endif
#include "platform/media/file_dialog_picker.h"
#include "platform/peertube/peertube_catalog.h"
#include "platform/peertube/peertube_sign_in_provider.h"
#include "platform/preferences/json_file_preferences_store.h"
#include "platform/services/app_modules.h"
#include "platform/services/logging.h"
#include "platform/signin/account_store.h"
#include "platform/signin/local_sign_in_provider.h"
#include "platform/signin/oidc_sign_in_provider.h"
#include "platform/signin/sign_in_settings.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace {

// Both catalogs check a video with the same reader. Phones have it built
// in; desktops load it at the first video read. The folders it may be in
// are found here, on the GUI thread, as the probes are made on workers.
VideoProbeFactory videoProbes()
{
#ifdef QUORVELL_VIDEO_READER_BUILT_IN
    return [] { return std::make_unique<FfmpegVideoProbe>(); };
#else
    // Each probe gets its own copy of the folder list and makes its own reader from it, so a
    // factory can be called again and again.
    return [folders = AppModules::defaultFolders()] { return std::make_unique<DeferredVideoProbe>(folders); };
#endif
}

void registerPreferences(PlatformServices &services)
{
    const QString path = JsonFilePreferencesStore::defaultFilePath();
    if (path.isEmpty()) {
        qCWarning(lcServices, "This host has no per-user data folder; running without a preferences store.");
        return;
    }
    services.registerPreferences(std::make_unique<JsonFilePreferencesStore>(path));
}

void registerFonts(PlatformServices &services)
{
    // An empty data folder has to stay an empty cache folder. QDir built from an empty string
    // means the current directory, so joining "fonts" to it would give a relative path instead of
    // no cache.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    WebFontSources sources {
            QStringLiteral(":/qt/qml/Quorvell/assets/fonts"),
            dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(QStringLiteral("fonts")),
            poppinsDownloadBase(),
            poppinsFontFiles(),
    };
    services.registerFonts(std::make_unique<WebFontLoader>(QStringLiteral("Poppins"), std::move(sources)));
}

// Registers the sign-in service the settings choose. A PeerTube instance
// serves the catalog too, through the same session: then that catalog is
// registered here as well, and the answer is true.
bool registerSignIn(PlatformServices &services, const SignInSettings &settings)
{
    // Logs the reason and answers false, so a branch can leave in one statement; false also tells
    // registerHostServices to go on with the local catalog.
    const auto none = [](const QString &problem) {
        qCWarning(lcServices, "No sign-in service: %s.", qUtf8Printable(problem));
        return false;
    };
    if (settings.provider == SignInSettings::Provider::None)
        return none(settings.problem);
    if (settings.provider == SignInSettings::Provider::OpenIdConnect) {
        // OpenID Connect supplies the sign-in alone, hence false: the catalog still has to come
        // from the local store.
        services.registerSignIn(
                std::make_unique<OidcSignInProvider>(settings.issuer, settings.clientId, settings.clientSecret));
        return false;
    }
    if (settings.provider == SignInSettings::Provider::PeerTube) {
        QString problem;
        // Settings that name PeerTube can still be refused here. The result is then empty, the
        // reason goes to the log, and the app runs without a sign-in service but with the local
        // catalog.
        const std::optional<PeerTubeSettings> peerTube = PeerTubeSettings::fromSignInSettings(settings, &problem);
        if (!peerTube)
            return none(problem);
        registerPeerTubeServices(services, *peerTube, PeerTubeUploadJournal::defaultFilePath(), videoProbes());
        // The one path that answers true. Answering false here would let LocalCatalog replace, and
        // so destroy, the PeerTube catalog just put in the slot.
        return true;
    }
    // Whatever provider was not handled above ends here, with accounts kept in a local file.
    const QString accounts = AccountStore::defaultFilePath();
    if (accounts.isEmpty()) {
        qCWarning(lcServices, "This host has no per-user data folder; running without a sign-in service.");
        return false;
    }
    services.registerSignIn(std::make_unique<LocalSignInProvider>(accounts));
    return false;
}

void registerLocalCatalog(PlatformServices &services)
{
    const QString folder = LocalCatalogStore::defaultFolder();
    if (folder.isEmpty()) {
        qCWarning(lcServices, "This host has no per-user data folder; running without a catalog.");
        return;
    }
    services.registerCatalog(std::make_unique<LocalCatalog>(folder, videoProbes()));
}

} // namespace

void registerPeerTubeServices(PlatformServices &services, const PeerTubeSettings &settings, const QString &journalFile,
                              VideoProbeFactory videoProbes)
{
    // The same session object goes to both constructors, so the pointer is copied rather than
    // moved; two separate sessions would leave the catalog unaware of the sign-in.
    auto session = std::make_shared<PeerTubeSession>(settings.instance);
    services.registerSignIn(std::make_unique<PeerTubeSignInProvider>(session));
    services.registerCatalog(std::make_unique<PeerTubeCatalog>(session, settings, std::move(videoProbes), journalFile));
}

void registerHostServices(PlatformServices &services)
{
    registerPreferences(services);
    registerFonts(services);
    // Has to come before the catalog decision below, which depends on its answer.
    const bool onPeerTube = registerSignIn(services, SignInSettings::read(SignInSettings::defaultFilePath()));
    services.registerSystemUi(std::make_unique<SystemUiService>());
    services.registerPicker(std::make_unique<FileDialogPicker>());
    if (!onPeerTube)
        registerLocalCatalog(services);
}
