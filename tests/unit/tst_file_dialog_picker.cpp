#include "app/application_settings.h"
#include "platform/media/file_dialog_picker.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>

// A statically linked QML plugin has to be imported by name, or the linker may leave it out.
Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

// A shown window with a screen in it that asks the picker, as in the app.
class RequestingScreen {
public:
    // The engine is prepared before the source is set, because loading the source already uses it.
    RequestingScreen()
    {
        ApplicationSettings::prepareEngine(*m_view.engine());
        // The scene is carried in the URL itself, with %0A as the line break, so no QML file is
        // needed.
        m_view.setSource(QUrl(u"data:text/plain,import QtQuick%0AItem { width: 400; height: 300 }"_qs));
        m_view.show();
    }

    // To be checked before item() is used: the root object is null when the scene did not load.
    bool shown() { return QTest::qWaitForWindowExposed(&m_view) && m_view.rootObject(); }
    QObject *item() const { return m_view.rootObject(); }

    // Clicks a file in the open dialog: without a native dialog (as on the
    // offscreen platform) Qt's own dialog is shown inside the window, and
    // a click in its list selects the file the way this does.
    bool choose(const QString &file)
    {
        // The dialog's class is private to Qt, so it is found by its name among all descendants of
        // the window. The result is false when no such dialog is open or it has no such property.
        const QList<QObject *> objects = m_view.findChildren<QObject *>();
        return std::any_of(objects.begin(), objects.end(), [&](QObject *object) {
            return object->inherits("QQuickFileDialogImpl")
                    && object->setProperty("selectedFile", QUrl::fromLocalFile(file));
        });
    }

private:
    QQuickView m_view;
};

// The real picker: its dialog offers exactly one group of file types per
// kind, opens in the user's folder for that kind, comes back to where the
// last file was picked, and closing it without a choice answers with no file.
class TestFileDialogPicker : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // Without an argument this is the home folder itself.
    QString homePath(const QString &relative = {}) const { return QDir(m_home.path()).filePath(relative); }

    // Points the user's Pictures and Videos folders into the temporary home
    // through the user-dirs file that the host's standard paths read.
    bool setUserDirs(const QString &pictures, const QString &videos)
    {
        QFile file(homePath(u".config/user-dirs.dirs"_qs));
        // The folder comes first, since opening a file does not create its parents. Truncate makes
        // each call replace the earlier settings.
        if (!QDir().mkpath(homePath(u".config"_qs)) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // $HOME is written literally; whoever reads the file puts in the HOME set by initTestCase.
        file.write("XDG_PICTURES_DIR=\"$HOME/" + pictures.toUtf8() + "\"\n");
        file.write("XDG_VIDEOS_DIR=\"$HOME/" + videos.toUtf8() + "\"\n");
        return true;
    }

    // Picks nothing: closes the dialog and waits for the empty answer.
    static bool cancel(PickReply *reply, QObject *dialog)
    {
        // wait looks only for signals that arrive from its call on, so the answer has to come
        // through the event loop after reject, not during it.
        QSignalSpy finished(reply, &PickReply::finished);
        QMetaObject::invokeMethod(dialog, "reject");
        return finished.wait(5000);
    }

private slots:
    // Both variables are set before a picker exists, so the tests neither read nor change the real
    // user's settings.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(homePath(u".config"_qs)));
    }

    // The expected folder is relative to the home; an empty text means the home itself.
    void opensInTheKindsFolderOrElseHome_data()
    {
        QTest::addColumn<PickerService::Kind>("kind");
        QTest::addColumn<bool>("foldersExist");
        QTest::addColumn<QString>("expected");

        QTest::newRow("picture, Pictures exists") << PickerService::Image << true << u"Shots"_qs;
        QTest::newRow("video, Videos exists") << PickerService::Video << true << u"Clips"_qs;
        QTest::newRow("picture, no Pictures folder") << PickerService::Image << false << QString();
        QTest::newRow("video, no Videos folder") << PickerService::Video << false << QString();
    }

    void opensInTheKindsFolderOrElseHome()
    {
        QFETCH(PickerService::Kind, kind);
        QFETCH(bool, foldersExist);
        QFETCH(QString, expected);

#ifndef Q_OS_LINUX
        QSKIP("the user's folders are set here through the XDG user-dirs file");
#endif
        // The settings name both folders in every row, so the rows without folders test a
        // configured folder that is missing, not a missing setting.
        QVERIFY(setUserDirs(u"Shots"_qs, u"Clips"_qs));
        for (const QString &folder : {u"Shots"_qs, u"Clips"_qs}) {
            // Rows share one home, so folders made by an earlier row must be removed again.
            // Removing one that is not there counts as success.
            if (foldersExist)
                QVERIFY(QDir().mkpath(homePath(folder)));
            else
                QVERIFY(QDir(homePath(folder)).removeRecursively());
        }

        RequestingScreen screen;
        QVERIFY(screen.shown());
        FileDialogPicker picker;
        PickReply *reply = picker.pick(kind, screen.item());
        QObject *dialog = picker.openDialog();
        QVERIFY(dialog);
        // The expected path is cleaned so that the two URLs are compared in the same form, also
        // for the empty relative path.
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::cleanPath(homePath(expected))));
        QVERIFY(cancel(reply, dialog));
    }

    void reopensWhereTheLastFileOfItsKindWasPicked()
    {
#ifndef Q_OS_LINUX
        QSKIP("the user's folders are set here through the XDG user-dirs file");
#endif
        QVERIFY(setUserDirs(u"Shots"_qs, u"Clips"_qs));
        for (const QString &folder : {u"Shots"_qs, u"Clips"_qs, u"Elsewhere"_qs})
            QVERIFY(QDir().mkpath(homePath(folder)));
        // Outside both configured folders, so the dialog can open there later only because a file
        // was picked there.
        const QString picked = homePath(u"Elsewhere/cover.png"_qs);
        QVERIFY(QFile::copy(QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/red-64x48.png"), picked));

        RequestingScreen screen;
        QVERIFY(screen.shown());
        FileDialogPicker picker;
        PickReply *reply = picker.pick(PickerService::Image, screen.item());
        QSignalSpy finished(reply, &PickReply::finished);
        QUrl answered;
        // The answer is copied while the signal is delivered, so nothing depends on the reply
        // living on afterwards.
        connect(reply, &PickReply::finished, this, [&] { answered = reply->file(); });
        QObject *dialog = picker.openDialog();
        QVERIFY(dialog);
        QVERIFY(screen.choose(picked));
        QMetaObject::invokeMethod(dialog, "accept");
        QVERIFY(finished.wait(5000));
        QCOMPARE(answered, QUrl::fromLocalFile(picked));

        // A cancelled dialog does not move it; the other kind keeps its own.
        for (int round = 0; round < 2; ++round) {
            // The first round shows that the pick was remembered, the second that the first
            // round's cancel did not undo it.
            reply = picker.pick(PickerService::Image, screen.item());
            QCOMPARE(picker.openDialog()->property("currentFolder").toUrl(),
                     QUrl::fromLocalFile(homePath(u"Elsewhere"_qs)));
            QVERIFY(cancel(reply, picker.openDialog()));
        }
        reply = picker.pick(PickerService::Video, screen.item());
        QCOMPARE(picker.openDialog()->property("currentFolder").toUrl(), QUrl::fromLocalFile(homePath(u"Clips"_qs)));
        QVERIFY(cancel(reply, picker.openDialog()));

        // Only for this run: a new picker starts in the user's folder again.
        FileDialogPicker nextRun;
        // The Shots folder still exists, so this picker has its configured folder to fall back on.
        reply = nextRun.pick(PickerService::Image, screen.item());
        QCOMPARE(nextRun.openDialog()->property("currentFolder").toUrl(), QUrl::fromLocalFile(homePath(u"Shots"_qs)));
        QVERIFY(cancel(reply, nextRun.openDialog()));
    }

    // The filters are compared as a whole list, so an extra group such as one for all files would
    // fail, as would another order of the endings.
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

        RequestingScreen screen;
        QVERIFY(screen.shown());
        FileDialogPicker picker;
        PickReply *reply = picker.pick(kind, screen.item());
        QSignalSpy finished(reply, &PickReply::finished);
        QObject *dialog = picker.openDialog();
        QVERIFY2(dialog, "the dialog is open while the user chooses");
        QCOMPARE(dialog->property("nameFilters").toStringList(), filters);

        // Starting from a text that is not empty proves that the handler ran and that both answers
        // really were empty.
        QString file = u"unset"_qs, error = u"unset"_qs;
        connect(reply, &PickReply::finished, this, [&] {
            file = reply->file().toString();
            error = reply->error();
        });
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY(finished.wait(5000));
        QCOMPARE(file, QString());
        QCOMPARE(error, QString());
        // Once the reply has finished, the picker no longer counts the dialog as open.
        QVERIFY(!picker.openDialog());
    }

    // A pick that allows several files opens the dialog in its several-files
    // mode (Qt's own dialog, shown here, still takes one) and answers with
    // every file chosen; one that does not stays a one-file dialog.
    void answersWithTheFilesChosenInTheModeAsked_data()
    {
        QTest::addColumn<PickerService::Count>("count");
        QTest::addColumn<int>("fileMode"); // FileDialog.OpenFile, OpenFiles
        QTest::addColumn<QString>("title");

        QTest::newRow("one file") << PickerService::OneFile << 0 << u"Pick a video"_qs;
        QTest::newRow("several files") << PickerService::SeveralFiles << 1 << u"Pick videos"_qs;
    }

    void answersWithTheFilesChosenInTheModeAsked()
    {
        QFETCH(PickerService::Count, count);
        QFETCH(int, fileMode);
        QFETCH(QString, title);

        const QString picked = homePath(u"clip.webm"_qs);
        QFile::remove(picked);
        QVERIFY(QFile::copy(QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm"), picked));
        RequestingScreen screen;
        QVERIFY(screen.shown());
        FileDialogPicker picker;
        PickReply *reply = picker.pick(PickerService::Video, screen.item(), count);
        QSignalSpy finished(reply, &PickReply::finished);
        QList<QUrl> files;
        QUrl file;
        connect(reply, &PickReply::finished, this, [&] {
            files = reply->files();
            file = reply->file();
        });
        QObject *dialog = picker.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("fileMode").toInt(), fileMode);
        QCOMPARE(dialog->property("title").toString(), title);
        QVERIFY(screen.choose(picked));
        QMetaObject::invokeMethod(dialog, "accept");
        QVERIFY(finished.wait(5000));
        QCOMPARE(files, QList<QUrl> {QUrl::fromLocalFile(picked)});
        QCOMPARE(file, QUrl::fromLocalFile(picked));
    }

    void pickWithoutAScreenIsAnError()
    {
        FileDialogPicker picker;
        PickReply *reply = picker.pick(PickerService::Video, nullptr);
        QString error;
        // Connected only after pick has returned, so even an immediate failure must be reported
        // later; a signal sent from within pick would be missed.
        connect(reply, &PickReply::finished, this, [&] { error = reply->error(); });
        QSignalSpy finished(reply, &PickReply::finished);
        QVERIFY(finished.wait(5000));
        QVERIFY(!error.isEmpty());
    }
};

// Windows and dialogs need a full GUI application, unlike the tests that run without one.
QTEST_MAIN(TestFileDialogPicker)
#include "tst_file_dialog_picker.moc"
