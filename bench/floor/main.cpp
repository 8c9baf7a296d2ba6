// The benchmarks' floor: a bare Qt Quick Controls Material window, built with
// the app's compiler flags and QML compilation, that logs its first frame the
// way the app does. What the app costs beyond this is the app's own doing.
// With --scroll ROWS PICTURE it is instead a bare list of that many rows,
// scrolled end to end as the tour scrolls the Playlist tab, and reports its
// frames the same way.

#include "app/frame_probe.h"
#include "scroll_measurement.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QStringList args = app.arguments().mid(1);
    const bool scroll = args.size() == 3 && args.first() == QStringLiteral("--scroll");
    const int rows = scroll ? args.at(1).toInt() : 0;
    if (scroll && rows <= 0)
        return 2;
    if (scroll) {
        engine.setInitialProperties(
                {{QStringLiteral("rows"), rows}, {QStringLiteral("picture"), QUrl::fromLocalFile(args.at(2))}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/QuorvellFloor/floor/ScrollFloor.qml")));
    } else {
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/QuorvellFloor/floor/Main.qml")));
    }
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!scroll) {
        FrameProbe::instance().attachIfLogging(window);
        return app.exec();
    }
    auto *list = window ? window->findChild<QQuickItem *>(QStringLiteral("floorList")) : nullptr;
    if (!list)
        return 1;
    ScrollMeasurement measurement(*window, *list, rows);
    QObject::connect(&measurement, &ScrollMeasurement::finished, &app,
                     [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
    // From the first frame on, as the tour starts once the tab is shown.
    QObject::connect(
            window, &QQuickWindow::frameSwapped, &measurement, [&measurement] { measurement.start(); },
            Qt::SingleShotConnection);
    return app.exec();
}
