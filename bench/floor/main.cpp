// The benchmarks' floor: a bare Qt Quick Controls Material window, built with
// the app's compiler flags and QML compilation, that logs its first frame the
// way the app does. What the app costs beyond this is the app's own doing.
// With --scroll ROWS PICTURE it is instead a bare list of that many rows,
// scrolled end to end as the tour scrolls the Playlist tab, and reports its
// frames the same way; with --grid CARDS PICTURE a bare grid of that many
// cells, as the tour scrolls a playlist's grid.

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
    const bool list = args.size() == 3 && args.first() == QStringLiteral("--scroll");
    const bool grid = args.size() == 3 && args.first() == QStringLiteral("--grid");
    const bool scroll = list || grid;
    const int rows = scroll ? args.at(1).toInt() : 0;
    if (scroll && rows <= 0)
        return 2;
    if (scroll) {
        engine.setInitialProperties({{list ? QStringLiteral("rows") : QStringLiteral("cards"), rows},
                                     {QStringLiteral("picture"), QUrl::fromLocalFile(args.at(2))}});
        engine.load(QUrl(list ? QStringLiteral("qrc:/qt/qml/QuorvellFloor/floor/ScrollFloor.qml")
                              : QStringLiteral("qrc:/qt/qml/QuorvellFloor/floor/GridFloor.qml")));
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
    auto *view = window ? window->findChild<QQuickItem *>(QStringLiteral("floorView")) : nullptr;
    if (!view)
        return 1;
    ScrollMeasurement measurement(*window, *view, rows);
    QObject::connect(&measurement, &ScrollMeasurement::finished, &app,
                     [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
    // From the first frame on, as the tour starts once the tab is shown.
    QObject::connect(
            window, &QQuickWindow::frameSwapped, &measurement, [&measurement] { measurement.start(); },
            Qt::SingleShotConnection);
    return app.exec();
}
