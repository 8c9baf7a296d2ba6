// Starts the real app with a throw-away user's files and walks it
// through its screens, saving one PNG per screen into the folder given as
// the only argument. Run it under a display server (scripts/screenshots
// uses Xvfb).

#include "app/application_settings.h"
#include "platform/host_services.h"
#include "platform/json_file_preferences_store.h"
#include "platform/platform_services.h"
#include "screenshot_tour.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

namespace {

QList<TourStep> tourSteps()
{
    using namespace Tour;
    return {
        {u"01-splash-1280x800.png"_qs, {}, 400},
        {u"02-splash-480x800.png"_qs, resize(480, 800), 400},
        // The splash replaces the whole stack after two seconds.
        {u"03-login.png"_qs, resize(1280, 800), 2000},
        {u"04-login-messages.png"_qs, click(u"loginButton"_qs), 400},
        {u"05-login-password-shown.png"_qs,
         all({type(u"emailField"_qs, u"admin"_qs), type(u"passwordField"_qs, u"secret"_qs),
              click(u"visibilityToggle"_qs)}),
         400},
        // The embedded provider takes a moment to refuse an unknown user.
        {u"06-login-pending.png"_qs, click(u"loginButton"_qs), 30},
        {u"07-login-refused.png"_qs, {}, 1500},
        {u"08-dashboard-1280x800.png"_qs,
         evaluate(u"navigator.pushPage('qrc:/qt/qml/Quorvell/qml/view/Home.qml', {})"_qs), 2500},
        {u"09-dashboard-600x800.png"_qs, resize(600, 800), 1200},
        {u"10-dashboard-animation.png"_qs, resize(1280, 800), 700},
        {u"11-preview-loading.png"_qs,
         evaluate(u"navigator.pushPage('qrc:/qt/qml/Quorvell/qml/view/SelectedVideo.qml', { file: '%1' })"_qs
                          .arg(QUrl::fromLocalFile(QStringLiteral(QUORVELL_SOURCE_DIR
                                                                  "/tests/fixtures/media/clip-320x180.webm"))
                                       .toString())),
         40},
        {u"12-preview-playing.png"_qs, {}, 1200},
        {u"13-preview-full-screen.png"_qs, click(u"fullScreenToggle"_qs), 800},
        {u"14-preview-back-from-full-screen.png"_qs, click(u"fullScreenToggle"_qs), 800},
        {u"15-playlist-details.png"_qs,
         evaluate(u"navigator.pushPage('qrc:/qt/qml/Quorvell/qml/view/DetailsPlaylist.qml', { title: 'Playlist' })"_qs),
         1500},
        {u"16-remove-video-question.png"_qs, longPress(u"videoCell"_qs), 1800},
        {u"17-create-playlist.png"_qs,
         all({click(u"dismissAction"_qs),
              evaluate(u"navigator.pushPage('qrc:/qt/qml/Quorvell/qml/view/CreatePlaylist.qml', {})"_qs)}),
         1200},
        // A picture as the picker would hand it over (the tour cannot work the host's dialog).
        {u"18-create-playlist-filled.png"_qs,
         all({type(u"titleField"_qs, u"Evening news"_qs),
              evaluate(u"navigator.currentItem.thumbnailFile = '%1'"_qs.arg(
                      QUrl::fromLocalFile(QStringLiteral(QUORVELL_SOURCE_DIR "/assets/main_logo.png")).toString()))}),
         800},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    ApplicationSettings::applyIdentity();
    QGuiApplication app(argc, argv);
    ApplicationSettings::applyLookAndLocale();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        qCritical("usage: quorvell-tour OUTPUT_FOLDER");
        return 2;
    }
    const QDir outDir(args.at(1));
    if (!QDir().mkpath(outDir.path())) {
        qCritical("Cannot create %s", qUtf8Printable(outDir.path()));
        return 1;
    }

    // The host's services, with the folders of a throw-away user and an
    // empty preferences file of the tour's own.
    QStandardPaths::setTestModeEnabled(true);
    PlatformServices &services = PlatformServices::instance();
    registerHostServices(services);
    QTemporaryDir data;
    services.registerPreferences(
            std::make_unique<JsonFilePreferencesStore>(data.filePath(u"preferences.json"_qs)));

    QQmlApplicationEngine engine;
    ApplicationSettings::prepareEngine(engine);
    std::unique_ptr<ScreenshotTour> tour;
    QObject::connect(services.preferences(), &PreferencesStore::loadedChanged, &engine, [&] {
        engine.load(ApplicationSettings::rootViewUrl());
        auto *window = engine.rootObjects().isEmpty()
                ? nullptr
                : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window) {
            QCoreApplication::exit(1);
            return;
        }
        tour = std::make_unique<ScreenshotTour>(engine, *window, tourSteps(), outDir);
        QObject::connect(tour.get(), &ScreenshotTour::finished, &app,
                         [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
        tour->start();
    }, Qt::SingleShotConnection);
    services.preferences()->open();
    return app.exec();
}
