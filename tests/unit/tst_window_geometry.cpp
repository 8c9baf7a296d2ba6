/*
 * Checks the rectangle WindowGeometry::fitted returns for a saved place, a list of screens and the
 * margins of a window frame. The fitted_data slot fills a table and Qt Test runs fitted once per
 * row, so a new case is one more row. An empty QRect stands for no saved place, and the first
 * screen in a list is the one the rows expect as the primary.
 */
#include "app/window_geometry.h"

#include <QTest>

// Where the root window opens for a saved place and the screens there are.
class TestWindowGeometry : public QObject {
    Q_OBJECT

private slots:
    void fitted_data()
    {
        // Names and types here have to match the QFETCH lines in fitted, and each row streams its
        // values in this column order.
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");

        // QMargins takes left, top, right, bottom: 30 is the title bar, 1 the other borders.
        const QMargins titleBar(1, 30, 1, 1);
        const QRect laptop(0, 0, 1920, 1050); // primary, a task bar below
        const QRect phone(0, 0, 420, 860);    // smaller than the default
        const QRect rightOfLaptop(1920, 0, 1280, 1024);

        QTest::newRow("first start on a large screen: default size, centred")
                << QRect() << QList {laptop} << QMargins() << QRect(320, 125, 1280, 800);
        QTest::newRow("first start on a small screen: shrunk to it")
                << QRect() << QList {phone} << QMargins() << QRect(0, 30, 420, 800);
        QTest::newRow("first start on a short wide screen: each side on its own")
                << QRect() << QList {QRect(0, 0, 1600, 600)} << QMargins() << QRect(160, 0, 1280, 600);
        QTest::newRow("saved, screen still there: as it was")
                << QRect(100, 50, 900, 700) << QList {laptop} << QMargins() << QRect(100, 50, 900, 700);
        QTest::newRow("saved on the second screen: back on it")
                << QRect(2000, 100, 1000, 700) << QList {laptop, rightOfLaptop} << QMargins()
                << QRect(2000, 100, 1000, 700);
        QTest::newRow("saved on a screen that is gone: centred on the primary")
                << QRect(2000, 100, 1000, 700) << QList {laptop} << QMargins() << QRect(460, 175, 1000, 700);
        QTest::newRow("saved larger than the screen: shrunk and moved onto it")
                << QRect(50, 40, 2500, 1400) << QList {laptop} << QMargins() << QRect(0, 0, 1920, 1050);
        // The size is kept and only the position changes: x goes from -300 to 0, and y to 1050 -
        // 700 = 350.
        QTest::newRow("saved partly off the left and bottom: moved in")
                << QRect(-300, 600, 900, 700) << QList {laptop} << QMargins() << QRect(0, 350, 900, 700);
        // 220 of the 1000 columns lie on the laptop and 780 on the second screen, so x moves to
        // 1920.
        QTest::newRow("saved across two screens: onto the one showing most")
                << QRect(1700, 100, 1000, 700) << QList {laptop, rightOfLaptop} << QMargins()
                << QRect(1920, 100, 1000, 700);
        QTest::newRow("primary screen not at the origin")
                << QRect() << QList {QRect(-1280, 200, 1280, 1024)} << QMargins() << QRect(-1280, 312, 1280, 800);
        QTest::newRow("no screen known: saved place kept")
                << QRect(10, 20, 900, 700) << QList<QRect> {} << QMargins() << QRect(10, 20, 900, 700);
        // Inside the frame 420 - 2 = 418 by 860 - 31 = 829 is left; the height stays 800, and y is
        // 30 + (829 - 800) / 2 = 44.
        QTest::newRow("first start on a small screen: the frame fits too")
                << QRect() << QList {phone} << titleBar << QRect(1, 44, 418, 800);
        QTest::newRow("saved at the top edge: moved down so the title bar shows")
                << QRect(0, 0, 900, 700) << QList {laptop} << titleBar << QRect(1, 30, 900, 700);
        QTest::newRow("saved as large as the screen: shrunk by the frame")
                << QRect(1, 30, 1920, 1050) << QList {laptop} << titleBar << QRect(1, 30, 1918, 1019);
    }

    void fitted()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);

        QCOMPARE(WindowGeometry::fitted(saved, screens, QSize(1280, 800), frame), expected);
    }
};

QTEST_APPLESS_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
