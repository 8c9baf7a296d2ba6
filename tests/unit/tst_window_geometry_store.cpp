#include "app/window_geometry_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

// The window's place kept between runs: what save() keeps is where the
// next run opens, and only an ordinary window's place is kept.
class TestWindowGeometryStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(WindowGeometryStore::settingsPath());
    }

    void cleanupTestCase() { QFile::remove(WindowGeometryStore::settingsPath()); }

    void theNextRunOpensWhereTheWindowWasLeft()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect left(screen.topLeft() + QPoint(30, 40), QSize(320, 240));
        WindowGeometryStore store;
        QVERIFY(store.initial(QSize(1280, 800)) != left);

        QWindow window;
        window.setGeometry(left);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        store.save(&window);
        QCOMPARE(WindowGeometryStore().initial(QSize(1280, 800)), left);

        // A full-screen window leaves the last ordinary place as it was.
        window.showFullScreen();
        QTRY_COMPARE(window.visibility(), QWindow::FullScreen);
        store.save(&window);
        QCOMPARE(WindowGeometryStore().initial(QSize(1280, 800)), left);
    }
};

QTEST_MAIN(TestWindowGeometryStore)
#include "tst_window_geometry_store.moc"
