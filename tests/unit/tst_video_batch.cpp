/*
 * Checks the notice and the catalog requests that come from sending a list of file URLs to a
 * playlist. Each data row holds short file descriptions, which chosen() turns into real entries in
 * a temporary folder and then into URLs. The test sends these to a fake catalog and compares its
 * recorded requests with the paths expected. The folder is shared by the rows, so a name used as
 * missing must not be created by another row.
 */
#include "fake_catalog_service.h"
#include "view/video_batch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Files chosen together for a playlist: the usable ones each become an
// upload at once, in order, by their local path; one notice names every
// other one, by its name, with why.
class TestVideoBatch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // name, or "kind:name" with kind "empty", "missing" or "folder"; an
    // address with a scheme other than file: is taken as it is.
    QUrl chosen(const QString &given)
    {
        if (given.startsWith(u"https:"_qs))
            return QUrl(given);
        // A name without a colon is a filled file, and section -1 below then gives the whole name.
        // "empty:blank.mp4" splits into kind "empty" and name "blank.mp4".
        const QString kind = given.contains(u':') ? given.section(u':', 0, 0) : u"filled"_qs;
        const QString path = m_dir.filePath(given.section(u':', -1));
        if (kind == u"folder")
            QDir().mkpath(path);
        else if (kind != u"missing") {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return {};
            // 4096 bytes of 'v' are no real video, yet rows expect such files to be sent: what
            // counts here is the name and that the file is not empty.
            file.write(kind == u"empty" ? QByteArray() : QByteArray(4096, 'v'));
        }
        return QUrl::fromLocalFile(path);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void sendsTheUsableAndNamesTheRest_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("notice");

        QTest::newRow("all good") << QStringList {u"a.webm"_qs, u"b.MOV"_qs, u"c.mp4"_qs}
                                  << QStringList {u"a.webm"_qs, u"b.MOV"_qs, u"c.mp4"_qs} << QString();
        QTest::newRow("some not videos")
                << QStringList {u"notes.txt"_qs, u"a.webm"_qs, u"cover.png"_qs, u"b.mkv"_qs}
                << QStringList {u"a.webm"_qs, u"b.mkv"_qs}
                << u"2 files were left out: notes.txt is not a video; cover.png is not a video."_qs;
        QTest::newRow("missing, empty, a folder, not on this computer")
                << QStringList {u"missing:gone.mp4"_qs, u"a.avi"_qs, u"empty:blank.mp4"_qs, u"folder:clips.mp4"_qs,
                                u"https://example.org/c.mp4"_qs}
                << QStringList {u"a.avi"_qs}
                << u"4 files were left out: gone.mp4 does not exist; blank.mp4 is empty; clips.mp4 is not a "
                   "regular file; https://example.org/c.mp4 is not a file on this computer."_qs;
        QTest::newRow("all bad, one") << QStringList {u"notes.txt"_qs} << QStringList {}
                                      << u"1 file was left out: notes.txt is not a video."_qs;
        QTest::newRow("none") << QStringList {} << QStringList {} << QString();
    }

    void sendsTheUsableAndNamesTheRest()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, sent);
        QFETCH(QString, notice);

        QList<QUrl> urls;
        for (const QString &file : files) {
            urls.append(chosen(file));
            // chosen() gives an empty URL when it cannot write its file, so a failed setup stops
            // here under the file's name.
            QVERIFY2(!urls.last().isEmpty(), qPrintable(file));
        }
        FakeCatalogService catalog;
        QCOMPARE(VideoBatch::create(nullptr, nullptr)->send(&catalog, 7, urls), notice);
        QStringList expected;
        for (const QString &name : sent)
            expected.append(u"send 7 "_qs + m_dir.filePath(name));
        // Compares the whole list, so a request for a left-out file or a changed order fails too.
        QCOMPARE(catalog.requests(), expected);
        QCOMPARE(catalog.uploads()->rowCount(), sent.size());
    }

    void withoutACatalogNothingIsSent()
    {
        // The file itself is usable, which leaves the null catalog as the reason for the notice.
        const QString notice = VideoBatch::create(nullptr, nullptr)->send(nullptr, 7, {chosen(u"a.webm"_qs)});
        QCOMPARE(notice, u"No video was sent: this app has no catalog to send videos to."_qs);
    }
};

QTEST_MAIN(TestVideoBatch)
#include "tst_video_batch.moc"
