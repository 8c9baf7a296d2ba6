// Starts the real app with a throw-away preferences file and walks it
// through its screens, saving one PNG per screen into the folder given as
// the only argument. Run it under a display server (scripts/screenshots
// uses Xvfb).

#include "app/application_settings.h"
#include "platform/json_file_preferences_store.h"
#include "platform/platform_services.h"
#include "screenshot_tour.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

namespace {

QList<TourStep> tourSteps()
{
    return {
        {u"01-splash-1280x800.png"_qs, {}, 400},
        {u"02-splash-480x800.png"_qs, u"width = 480; height = 800"_qs, 400},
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

    QTemporaryDir data;
    PlatformServices &services = PlatformServices::instance();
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
