// The benchmarks' floor: a bare Qt Quick Controls Material window, built with
// the app's compiler flags and QML compilation, that logs its first frame the
// way the app does. What the app costs beyond this is the app's own doing.

#include "app/frame_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/QuorvellFloor/floor/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    FrameProbe::instance().attachIfLogging(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
    return app.exec();
}
