/*
 * Sets up identity, application, look and services in turn, then the QML engine, and runs the
 * event loop. The root view is loaded by showRoot, either when the preferences report that they
 * are loaded or, without a preferences service, from a queued call.
 */
#include "app/application_settings.h"
#include "app/frame_probe.h"
#include "app/startup_report.h"
#include "platform/services/host_services.h"
#include "platform/services/platform_services.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

// Refers to a statically linked QML plugin by name, as the linker could otherwise drop it.
Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

int main(int argc, char *argv[])
{
    ApplicationSettings::applyIdentity();
    QGuiApplication app(argc, argv);
    ApplicationSettings::applyLookAndLocale();

    PlatformServices &services = PlatformServices::instance();
    registerHostServices(services);

    QQmlApplicationEngine engine;
    ApplicationSettings::prepareEngine(engine);
    const auto showRoot = [&engine] {
        engine.load(ApplicationSettings::rootViewUrl());
        if (engine.rootObjects().isEmpty()) {
            QCoreApplication::exit(EXIT_FAILURE);
            return;
        }
        // This is null when the root object is not a QQuickWindow; the report is then skipped.
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (window)
            reportRootLook(*window);
        FrameProbe::instance().attachIfLogging(window);
    };

    // Nothing is shown before the stored preferences are in memory.
    if (PreferencesStore *preferences = services.preferences()) {
        // Connected before open(), so a signal sent during that call is not missed.
        QObject::connect(preferences, &PreferencesStore::loadedChanged, &engine, showRoot, Qt::SingleShotConnection);
        preferences->open();
    } else {
        // Queued to run inside exec(), because exit() has no effect before the event loop starts.
        QMetaObject::invokeMethod(&app, showRoot, Qt::QueuedConnection);
    }
    return app.exec();
}
