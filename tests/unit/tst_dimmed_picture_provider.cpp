/*
 * Asks an image provider for pictures directly, with no QML engine or window, and compares sizes
 * and single pixels with a small fixture file. One data-driven test copies that fixture under
 * different names and follows the address as an Image would pass it, another adds a rounded-corner
 * prefix to the id, and the last expects a null image and a warning. Each test makes its own
 * provider, so no state passes between them.
 */
#include "app/dimmed_picture_provider.h"
#include "config/color_constants.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// A card's picture: dimmed as a 12 % black overlay would, opaque, and read
// at a size that covers the card.
class TstDimmedPictureProvider : public QObject {
    Q_OBJECT

private slots:
    void readsThePictureDimmedAtACoveringSize_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        // red-64x48.png: wider than tall.
        QTest::newRow("its own size") << u"red.png"_s << QSize() << QSize(64, 48);
        // The larger of the two ratios decides: 50/64 is under 1 but 96/48 is 2, so both sides
        // double to 128x96 and the width overshoots the box.
        QTest::newRow("a taller box: up to its height") << u"red.png"_s << QSize(50, 96) << QSize(128, 96);
        // Here the width decides: 16/64 is a quarter and 6/48 an eighth, and the smaller ratio
        // would leave the box's width uncovered.
        QTest::newRow("a smaller box: down to cover it") << u"red.png"_s << QSize(16, 6) << QSize(16, 12);
        // Left bare in the address, '#' would start a fragment and '%' an escape, so the name only
        // survives if it stays encoded until the file is opened.
        QTest::newRow("a name that needs encoding") << u"a #1 50%.png"_s << QSize(32, 24) << QSize(32, 24);
    }

    void readsThePictureDimmedAtACoveringSize()
    {
        QFETCH(QString, fileName);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QTemporaryDir folder;
        const QString file = folder.filePath(fileName);
        QVERIFY(QFile::copy(QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/red-64x48.png"), file));
        DimmedPictureProvider provider;
        QSize size;
        // As an Image asks for "image://dimmed/" + the file's address.
        const QUrl source(u"image://dimmed/"_s + QUrl::fromLocalFile(file).toString());
        // Without scheme and host, the path still begins with the slash that followed "dimmed";
        // mid(1) drops it, leaving an id that starts with "file:".
        const QString id = source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        const QImage image = provider.requestImage(id, &size, requested);
        QCOMPARE(image.size(), expected);
        // The size handed back is the file's own, whatever size the returned image was scaled to.
        QCOMPARE(size, QSize(64, 48));
        QVERIFY(!image.hasAlphaChannel());
        const QColor red = QImage(QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/red-64x48.png")).pixelColor(0, 0);
        const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
        // One level of difference is allowed for rounding in the dimming or scaling.
        QVERIFY2(std::abs(seen.red() - qRound(red.red() * DimmedPictureProvider::shown)) <= 1, qPrintable(seen.name()));
        QVERIFY2(std::abs(seen.green() - qRound(red.green() * DimmedPictureProvider::shown)) <= 1,
                 qPrintable(seen.name()));
    }

    // "corners/R/": the card whole, its size the box's, its corners the
    // page's white and the rest the dimmed picture.
    void cutsACardWithRoundedCorners()
    {
        DimmedPictureProvider provider;
        const QString id = u"corners/8/"_s
                + QUrl::fromLocalFile(QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/red-64x48.png")).toString();
        QSize size;
        // Covering 50x60 takes a scale of 60/48 = 1.25, which gives 80x60, so the width has to be
        // cut to fit the box.
        const QImage card = provider.requestImage(id, &size, QSize(50, 60));
        QCOMPARE(card.size(), QSize(50, 60));
        QCOMPARE(size, QSize(64, 48));
        QVERIFY(!card.hasAlphaChannel());
        const QColor red = QImage(QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/red-64x48.png")).pixelColor(0, 0);
        const auto dimmed = [&](QPoint at) {
            const QColor seen = card.pixelColor(at);
            return std::abs(seen.red() - qRound(red.red() * DimmedPictureProvider::shown)) <= 1
                    && std::abs(seen.green() - qRound(red.green() * DimmedPictureProvider::shown)) <= 1;
        };
        // With a radius of 8, even the nearest point of pixel (0, 0) is about 9.9 from the arc's
        // centre at (8, 8), so no edge smoothing reaches it and white can be compared exactly.
        for (const QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 59), QPoint(49, 59)})
            QCOMPARE(card.pixel(corner), ColorConstants::white().rgb());
        // The edges between the corners, and the middle, are the picture.
        for (const QPoint inside : {QPoint(25, 0), QPoint(0, 30), QPoint(49, 30), QPoint(25, 59), QPoint(25, 30)})
            QVERIFY2(dimmed(inside), qPrintable(card.pixelColor(inside).name()));
        // Without a box to cut it to, it is the plain dimmed picture.
        QCOMPARE(provider.requestImage(id, nullptr, QSize()).size(), QSize(64, 48));
    }

    void refusesWhatItCannotShow_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a network address") << u"https://example.org/p.png"_s << u"^Not a picture on this machine"_s;
        QTest::newRow("nothing") << QString() << u"^Not a picture on this machine"_s;
        // The prefix must not let an address past the check that a plain id meets.
        QTest::newRow("corners of a network address")
                << u"corners/8/https://example.org/p.png"_s << u"^Not a picture on this machine"_s;
        QTest::newRow("not a picture")
                << QUrl::fromLocalFile(QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/broken.png")).toString()
                << u"^Cannot read the picture"_s;
        QTest::newRow("not there") << QUrl::fromLocalFile(QDir::temp().filePath(u"missing-picture.png"_s)).toString()
                                   << u"^Cannot read the picture"_s;
    }

    void refusesWhatItCannotShow()
    {
        QFETCH(QString, id);
        QFETCH(QString, warning);
        DimmedPictureProvider provider;
        // Has to come before the request; the test also fails if the expected warning never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(provider.requestImage(id, nullptr, QSize(10, 10)).isNull());
    }
};

QTEST_GUILESS_MAIN(TstDimmedPictureProvider)
#include "tst_dimmed_picture_provider.moc"
