/*
 * Loads the app's real root view with Poppins coming once from a local HTTPS server and once from
 * bundled resources. Each test hands a WebFontLoader to the PlatformServices singleton before the
 * engine loads the view, then follows the loader's signals through a spy. The singleton is shared
 * by both tests, so each clears it as its last step.
 */
#include "app/application_settings.h"
#include "platform/host/platform_services.h"
#include "test_https_server.h"

#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin must be imported by name, or the linker may drop it and the
// engine cannot find its module.
Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

namespace {

QByteArray publishedBytes(const FontFile &file)
{
    QFile source(QStringLiteral(POPPINS_DIR "/") + file.relativePath);
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

} // namespace

// The real root view, with a typeface that is not shipped and arrives only
// once the download server answers: text already on screen must switch to it.
class TestTypefaceRefresh : public QObject {
    Q_OBJECT

private slots:
    void textOnScreenSwitchesWhenTheTypefaceArrives()
    {
        QStandardPaths::setTestModeEnabled(true);
        ApplicationSettings::applyLookAndLocale();
        const FontFile regular =
                *std::find_if(poppinsFontFiles().cbegin(), poppinsFontFiles().cend(), [](const FontFile &f) {
                    return f.variant == FontVariant {400, false};
                });
        TestHttpsServer server;
        QVERIFY(server.listen());
        auto *loader = new WebFontLoader(u"Poppins"_qs, WebFontSources {{}, {}, server.baseUrl(), {regular}});
        loader->setSslConfiguration(TestHttpsServer::clientConfiguration());
        // Ownership passes to the services here, while the raw pointer stays in use for the spies
        // and loadFamily(), so clear() has to come last.
        PlatformServices::instance().registerFonts(std::unique_ptr<WebFontLoader>(loader));

        // First attempt: the server knows no such file.
        QSignalSpy failed(loader, &WebFontLoader::variantFailed);
        // Set before the view loads, since the warning comes during the first attempt; QTest also
        // fails the test if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Poppins 400 not loaded"_qs));
        QQmlApplicationEngine engine;
        ApplicationSettings::prepareEngine(engine);
        engine.load(ApplicationSettings::rootViewUrl());
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        // Once the failure is in, the width measured below belongs to the fallback font, and
        // loadFamily() is a true second attempt.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);

        QQmlComponent labelComponent(&engine);
        labelComponent.setData("import QtQuick.Controls\nLabel { text: \"Login to Quorvell\" }", {});
        std::unique_ptr<QObject> label(labelComponent.create());
        QVERIFY(label);
        qobject_cast<QQuickItem *>(label.get())->setParentItem(window->contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The image is dropped: grabbing renders the window, so the label has been drawn in the
        // fallback font before it is measured.
        window->grabWindow();
        const qreal fallbackWidth = label->property("contentWidth").toReal();

        // The next attempt finds the file and the label is laid out again.
        server.setResponse(u"/"_qs + regular.relativePath, {200, publishedBytes(regular), {}});
        QSignalSpy loaded(loader, &WebFontLoader::variantLoaded);
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QTRY_VERIFY(label->property("contentWidth").toReal() != fallbackWidth);
        // QFont::family() gives the name asked for, not the face in use, so the changed width
        // above is what proves the switch.
        QCOMPARE(label->property("font").value<QFont>().family(), u"Poppins"_qs);
        PlatformServices::instance().clear();
    }

    // The root loads the variant of every weight the screens set, and only
    // those: the other variants would cost memory and start-up time.
    void rootLoadsExactlyTheWeightsTheScreensUse()
    {
        static const QHash<QString, int> weightOf {{u"Thin"_qs, 100},   {u"ExtraLight"_qs, 200}, {u"Light"_qs, 300},
                                                   {u"Normal"_qs, 400}, {u"Medium"_qs, 500},     {u"DemiBold"_qs, 600},
                                                   {u"Bold"_qs, 700},   {u"ExtraBold"_qs, 800},  {u"Black"_qs, 900}};
        // "font.weight: Font.DemiBold" captures "DemiBold", which weightOf turns into 600. The
        // name has to follow the colon directly to be counted.
        static const QRegularExpression weightUse(u"font\\.weight:\\s*Font\\.(\\w+)"_qs);
        QSet<int> used {400, 500}; // text that sets no weight, and the Material text styles
        QDirIterator sources(QStringLiteral(QUORVELL_SOURCE_DIR "/qml"), {u"*.qml"_qs}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            QFile source(sources.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            // Bold set this way would use a weight the pattern above does not see, and italic
            // variants are expected to stay unloaded.
            QVERIFY2(!text.contains(u"font.italic: true"_qs) && !text.contains(u"font.bold: true"_qs),
                     qPrintable(source.fileName() + u": set the weight by name, upright"_qs));
            for (const QRegularExpressionMatch &match : weightUse.globalMatch(text)) {
                QVERIFY2(weightOf.contains(match.captured(1)), qPrintable(match.captured(0)));
                used.insert(weightOf.value(match.captured(1)));
            }
        }

        QStandardPaths::setTestModeEnabled(true);
        auto *loader = new WebFontLoader(
                u"Poppins"_qs, WebFontSources {u":/qt/qml/Quorvell/assets/fonts"_qs, {}, {}, poppinsFontFiles()});
        PlatformServices::instance().registerFonts(std::unique_ptr<WebFontLoader>(loader));
        QSignalSpy loaded(loader, &WebFontLoader::variantLoaded);
        QQmlApplicationEngine engine;
        ApplicationSettings::prepareEngine(engine);
        engine.load(ApplicationSettings::rootViewUrl());
        // The set holds each weight once, so its size is the number of loads expected. With 400,
        // 500 and 600 in use, the third signal ends this wait, and a fourth within the next 200 ms
        // fails the second comparison.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), used.size(), 10000);
        QTest::qWait(200); // nothing more arrives
        QCOMPARE(loaded.size(), used.size());
        // The count alone could hide a wrong variant: italic 600 must stay unloaded even when
        // upright 600 is used.
        for (const FontFile &file : poppinsFontFiles())
            QCOMPARE(loader->isLoaded(file.variant), !file.variant.italic && used.contains(file.variant.weight));
        for (const QList<QVariant> &arguments : std::as_const(loaded))
            QCOMPARE(arguments.at(2).toString(), u"asset"_qs);
        PlatformServices::instance().clear();
    }
};

// Windows and fonts need a GUI application object, which the guiless main does not create.
QTEST_MAIN(TestTypefaceRefresh)
#include "tst_typeface_refresh.moc"
