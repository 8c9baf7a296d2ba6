#include "app/application_settings.h"
#include "platform/platform_services.h"
#include "test_https_server.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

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
        PlatformServices::instance().registerFonts(std::unique_ptr<WebFontLoader>(loader));

        // First attempt: the server knows no such file.
        QSignalSpy failed(loader, &WebFontLoader::variantFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Poppins 400 not loaded"_qs));
        QQmlApplicationEngine engine;
        ApplicationSettings::prepareEngine(engine);
        engine.load(ApplicationSettings::rootViewUrl());
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);

        QQmlComponent labelComponent(&engine);
        labelComponent.setData("import QtQuick.Controls\nLabel { text: \"Login to Quorvell\" }", {});
        std::unique_ptr<QObject> label(labelComponent.create());
        QVERIFY(label);
        qobject_cast<QQuickItem *>(label.get())->setParentItem(window->contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->grabWindow();
        const qreal fallbackWidth = label->property("contentWidth").toReal();

        // The next attempt finds the file and the label is laid out again.
        server.setResponse(u"/"_qs + regular.relativePath, {200, publishedBytes(regular), {}});
        QSignalSpy loaded(loader, &WebFontLoader::variantLoaded);
        loader->loadFamily();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QTRY_VERIFY(label->property("contentWidth").toReal() != fallbackWidth);
        QCOMPARE(label->property("font").value<QFont>().family(), u"Poppins"_qs);
        PlatformServices::instance().clear();
    }
};

QTEST_MAIN(TestTypefaceRefresh)
#include "tst_typeface_refresh.moc"
