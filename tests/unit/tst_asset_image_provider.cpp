/*
 * Checks that AssetImageProvider returns pictures from the app's resources at the right size,
 * refuses ids outside the assets folder, and loads no image format plugin. Expected sizes come
 * from logoSize(), which reads the logo itself, so replacing the picture needs no change here. The
 * plugin check looks at the whole process, so the other tests and logoSize() must not load a
 * plugin either.
 */
#include "app/asset_image_provider.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The logo's own size, read without asking the plugins (which would load them).
static QSize logoSize()
{
    QImageReader reader(u":/qt/qml/Quorvell/assets/app_logo.png"_s, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

class TstAssetImageProvider : public QObject {
    Q_OBJECT

private slots:
    void readsAPictureOfTheApp_data()
    {
        QTest::addColumn<bool>("ahead"); // read whole on a thread of its own first
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        const QSize own = logoSize();
        // An invalid size would make every row below meaningless, so the test stops here.
        QVERIFY(own.isValid());
        for (const bool ahead : {false, true}) {
            const char *way = ahead ? "read ahead" : "read when asked";
            QTest::addRow("its own size, %s", way) << ahead << QSize() << own;
            QTest::addRow("a width alone keeps its proportions, %s", way)
                    << ahead << QSize(own.width() / 2, 0) << QSize(own.width() / 2, own.height() / 2);
            // The height is the tighter bound: a 400x200 logo asked to fit 400x50 comes out as
            // 100x50.
            QTest::addRow("a box it is fitted into, %s", way)
                    << ahead << QSize(own.width(), own.height() / 4)
                    << own.scaled(own.width(), own.height() / 4, Qt::KeepAspectRatio);
        }
    }

    void readsAPictureOfTheApp()
    {
        QFETCH(bool, ahead);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        // The request follows at once, so it must give the right picture even if the reading
        // thread has not finished.
        AssetImageProvider provider(ahead ? QStringList {u"app_logo.png"_s} : QStringList {});
        QSize size;
        const QImage image = provider.requestImage(u"app_logo.png"_s, &size, requested);
        QCOMPARE(image.size(), expected);
        // The size reported back is the picture's own, not the scaled one.
        QCOMPARE(size, logoSize());
        // The same picture either way, and again when asked a second time.
        QCOMPARE(image, AssetImageProvider().requestImage(u"app_logo.png"_s, nullptr, requested));
        QCOMPARE(provider.requestImage(u"app_logo.png"_s, nullptr, requested), image);
    }

    // Only the assets folder is reachable, and a missing picture says so.
    void refusesWhatIsNotAnAsset_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a folder above") << u"../qmldir"_s << u"^Malformed asset address"_s;
        QTest::newRow("a path") << u"fonts/Poppins-Regular.ttf"_s << u"^Malformed asset address"_s;
        QTest::newRow("nothing") << QString() << u"^Malformed asset address"_s;
        QTest::newRow("not there") << u"missing.png"_s << u"^No asset \"missing.png\""_s;
    }

    void refusesWhatIsNotAnAsset()
    {
        QFETCH(QString, id);
        QFETCH(QString, warning);
        AssetImageProvider provider;
        // Must come before the request; the test also fails if the warning never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(provider.requestImage(id, nullptr, {}).isNull());
    }

#ifdef Q_OS_LINUX
    // The reason it exists: reading a picture loads no image format plugin.
    void loadsNoImageFormatPlugin()
    {
        AssetImageProvider provider;
        QVERIFY(!provider.requestImage(u"main_logo.png"_s, nullptr, {}).isNull());
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        // Files under /proc report a size of zero, so this reads to the end instead of relying on
        // size().
        const QByteArray mapped = maps.readAll();
        QVERIFY2(!mapped.contains("/imageformats/"), "an image format plugin was loaded");
    }
#endif
};

QTEST_GUILESS_MAIN(TstAssetImageProvider)
#include "tst_asset_image_provider.moc"
