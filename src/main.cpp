/*
 * Starts the app: identity and look first, then the single-instance check on desktops, the
 * services, the QML engine and the event loop. The root window is loaded by showRoot, which runs
 * once the preferences report that they are loaded, or from the event loop when there is no
 * preferences store. A later launch reaches this process through raiseRequested.
 */
#include "app/application_settings.h"
#include "app/frame_probe.h"
#include "app/single_instance.h"
#include "app/startup_report.h"
#include "platform/host/host_services.h"
#include "platform/host/platform_services.h"
#include "platform/services/logging.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

int main(int argc, char *argv[])
{
    ApplicationSettings::applyIdentity();
    QGuiApplication app(argc, argv);
    ApplicationSettings::applyLookAndLocale();

#if !defined(Q_OS_ANDROID) && !defined(Q_OS_IOS)
    // Before anything opens the user's files: a later launch only shows
    // the window of the one that runs.
    SingleInstance oneInstance(SingleInstance::defaultFolder());
    switch (oneInstance.claim()) {
    // Also the answer when the lock cannot be used at all; the app then runs without the check.
    case SingleInstance::First:
        break;
    case SingleInstance::Raised:
        qCInfo(lcServices, "Quorvell Admin is already running; its window was brought forward.");
        return EXIT_SUCCESS;
    case SingleInstance::Unanswered:
        return EXIT_FAILURE;
    }
#endif

    PlatformServices &services = PlatformServices::instance();
    registerHostServices(services);

    // Declared after oneInstance and so destroyed before it: the lock is held until the QML
    // objects are gone.
    QQmlApplicationEngine engine;
    ApplicationSettings::prepareEngine(engine);
    const auto showRoot = [&engine] {
        engine.load(ApplicationSettings::rootViewUrl());
        // load() returns nothing, so an empty list is the sign that the root view failed.
        if (engine.rootObjects().isEmpty()) {
            QCoreApplication::exit(EXIT_FAILURE);
            return;
        }
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (window)
            reportRootLook(*window);
        FrameProbe::instance().attachIfLogging(window);
    };

#if !defined(Q_OS_ANDROID) && !defined(Q_OS_IOS)
    QObject::connect(&oneInstance, &SingleInstance::raiseRequested, &engine, [&engine] {
        qCInfo(lcServices, "Another launch asked for this window; raising it.");
        // A request can arrive while the preferences are still loading and no window exists; it is
        // then dropped, as the window is about to open anyway.
        auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                      : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window)
            return;
        // showNormal() would also undo a maximised window, so only a minimised one gets it.
        if (window->visibility() == QWindow::Minimized)
            window->showNormal();
        else
            window->show();
        window->raise();
        window->requestActivate();
    });
#endif

    // Nothing is shown before the stored preferences are in memory.
    if (PreferencesStore *preferences = services.preferences()) {
        // Connected before open(), so a signal sent during that call is not missed; single-shot,
        // so a later change does not load a second root.
        QObject::connect(preferences, &PreferencesStore::loadedChanged, &engine, showRoot, Qt::SingleShotConnection);
        preferences->open();
    } else {
        // Queued because exit() has no effect until exec() runs, and showRoot needs it when
        // loading fails.
        QMetaObject::invokeMethod(&app, showRoot, Qt::QueuedConnection);
    }
    return app.exec();
}
