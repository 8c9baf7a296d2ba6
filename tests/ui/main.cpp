#include "app/application_settings.h"
#include "platform/host/host_services.h"
#include "platform/host/platform_services.h"

#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(QuorvellPlugin)
Q_IMPORT_QML_PLUGIN(QuorvellTestPlugin)

// Prepares every Qt Quick test run the way main() prepares the app, with
// the host's services, but keeps the tests away from the user's own folders.
class UiTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        ApplicationSettings::applyLookAndLocale();
        registerHostServices(PlatformServices::instance());
    }

    void qmlEngineAvailable(QQmlEngine *engine) { ApplicationSettings::prepareEngine(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(ui, UiTestSetup)

#include "main.moc"
