#include "app/application_settings.h"
#include "platform/media/file_dialog_picker.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

// The real picker: its dialog offers exactly one group of file types per
// kind, and closing the dialog without a choice answers with no file.
class TestFileDialogPicker : public QObject {
    Q_OBJECT

private slots:
    void offersOneGroupOfTypesAndCancelsWithNoFile_data()
    {
        QTest::addColumn<PickerService::Kind>("kind");
        QTest::addColumn<QStringList>("filters");

        QTest::newRow("video") << PickerService::Video
                               << QStringList {u"Videos (*.mov *.wmv *.mkv *.mp4 *.webm *.avi *.mpeg *.mpg)"_qs};
        QTest::newRow("picture") << PickerService::Image
                                 << QStringList {
                                            u"Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"_qs};
    }

    void offersOneGroupOfTypesAndCancelsWithNoFile()
    {
        QFETCH(PickerService::Kind, kind);
        QFETCH(QStringList, filters);

        // A screen in a shown window asks, as in the app.
        QQuickView view;
        ApplicationSettings::prepareEngine(*view.engine());
        view.setSource(QUrl(u"data:text/plain,import QtQuick%0AItem { width: 400; height: 300 }"_qs));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject *requester = view.rootObject();
        QVERIFY(requester);

        FileDialogPicker picker;
        PickReply *reply = picker.pick(kind, requester);
        QSignalSpy finished(reply, &PickReply::finished);
        QObject *dialog = picker.openDialog();
        QVERIFY2(dialog, "the dialog is open while the user chooses");
        QCOMPARE(dialog->property("nameFilters").toStringList(), filters);

        QString file = u"unset"_qs, error = u"unset"_qs;
        connect(reply, &PickReply::finished, this, [&] {
            file = reply->file().toString();
            error = reply->error();
        });
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY(finished.wait(5000));
        QCOMPARE(file, QString());
        QCOMPARE(error, QString());
        QVERIFY(!picker.openDialog());
    }

    void pickWithoutAScreenIsAnError()
    {
        FileDialogPicker picker;
        PickReply *reply = picker.pick(PickerService::Video, nullptr);
        QString error;
        connect(reply, &PickReply::finished, this, [&] { error = reply->error(); });
        QSignalSpy finished(reply, &PickReply::finished);
        QVERIFY(finished.wait(5000));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestFileDialogPicker)
#include "tst_file_dialog_picker.moc"
