/*
 * Checks that the benchmark's seeding makes a catalog the app's own store can read. The main cases
 * fill a catalog in a temporary folder, open it with LocalCatalogStore and compare counts, order
 * and files on disk. The others hand over sizes or a clip that cannot work and expect fill to
 * fail. The seeding takes a catalog tool and fixture files whose paths the build supplies as
 * macros.
 */
#include "catalog_seed.h"

#include "platform/catalog/local_catalog_store.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

namespace {

CatalogSeed seedOf(int playlists, int entries, int largest)
{
    // Both macros must be string literals, since the folder is joined to the rest of each path at
    // compile time. The values go in by position, so this order has to follow the fields of
    // CatalogSeed.
    return {QStringLiteral(QUORVELL_CATALOG_TOOL),
            QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm"),
            QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/blue-48x64.png"),
            playlists,
            entries,
            largest};
}

} // namespace

class TestCatalogSeed : public QObject {
    Q_OBJECT

private slots:
    void fillsTheCatalogTheAppReadsWithEachFileOnce()
    {
        QTemporaryDir folder;
        const QString catalog = folder.filePath(u"catalog"_qs);
        // 6 playlists with 40 entries in all, 9 of them in the largest, which leaves 31 for the
        // other five.
        QVERIFY(seedOf(6, 40, 9).fill(catalog));

        LocalCatalogStore store(catalog);
        QVERIFY(store.open().ok());
        QList<LocalCatalogStore::Playlist> playlists;
        qint64 total = 0;
        QVERIFY(store.playlists(0, 100, &playlists, &total).ok());
        QCOMPARE(total, 6);
        // The largest is the first listed; the others share the rest.
        QCOMPARE(playlists.first().videoCount, 9);
        qint64 entries = 0;
        for (const auto &playlist : std::as_const(playlists)) {
            QVERIFY(playlist.videoCount > 0);
            QVERIFY(QFileInfo(playlist.thumbnail).isFile());
            entries += playlist.videoCount;
        }
        QCOMPARE(entries, 40);
        QList<LocalCatalogStore::Entry> videos;
        QVERIFY(store.videos(playlists.first().id, 0, 100, &videos, &total).ok());
        QCOMPARE(total, 9);
        QVERIFY(QFileInfo(videos.first().file).isFile());
        // The picture the benchmark's bare grid shows is the one the app's cards do.
        QVERIFY(QFileInfo(videos.first().thumbnail).isFile());
        QCOMPARE(CatalogSeed::videoThumbnail(catalog), videos.first().thumbnail);
        QCOMPARE(CatalogSeed::videoThumbnail(folder.path()), QString());
        // Asking in a folder without a catalog must not leave a database behind, as opening a
        // missing SQLite file can.
        QVERIFY(!QFileInfo::exists(folder.filePath(u"catalog.sqlite"_qs)));

        // One video, its thumbnail and the playlists' one: nothing else.
        QStringList files;
        for (QDirIterator it(QDir(catalog).filePath(u"media"_qs), QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            files.append(it.next());
        // 40 entries share the same stored video, so the number of files does not grow with the
        // entries.
        QCOMPARE(files.size(), 3);
        QStringList problems;
        QVERIFY(store.check(&problems).ok());
        QCOMPARE(problems, QStringList {});
    }

    void theLargestPlaylistStaysFirstOnceChanged()
    {
        // A millisecond a playlist: enough of them that, were they changed
        // after the seeding, the move below would come before their times.
        QTemporaryDir folder;
        const QString catalog = folder.filePath(u"catalog"_qs);
        // 10 entries go to the largest playlist and 20000 to the other 19999, enough for at least
        // one in each.
        QVERIFY(seedOf(20000, 20010, 10).fill(catalog));
        LocalCatalogStore store(catalog);
        QVERIFY(store.open().ok());
        QList<LocalCatalogStore::Playlist> first;
        qint64 total = 0;
        QVERIFY(store.playlists(0, 1, &first, &total).ok());
        QCOMPARE(first.first().videoCount, 10);
        QList<LocalCatalogStore::Entry> videos;
        QVERIFY(store.videos(first.first().id, 0, 10, &videos, &total).ok());

        // As the move benchmark does before the app opens the playlist.
        QVERIFY(store.moveVideo(first.first().id, videos.first().id, 3).ok());
        QList<LocalCatalogStore::Playlist> after;
        QVERIFY(store.playlists(0, 1, &after, &total).ok());
        QCOMPARE(after.first().id, first.first().id);
    }

    void sizesItCannotMakeAreRefused_data()
    {
        QTest::addColumn<int>("playlists");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("largest");
        // The tool's own playlist holds a video and is never the largest.
        QTest::newRow("one playlist") << 1 << 10 << 5;
        // 5 - 5 leaves no entries for the other two playlists, and each needs one.
        QTest::newRow("nothing left for the others") << 3 << 5 << 5;
        QTest::newRow("no largest") << 3 << 5 << 0;
    }

    void sizesItCannotMakeAreRefused()
    {
        QFETCH(int, playlists);
        QFETCH(int, entries);
        QFETCH(int, largest);
        QTemporaryDir folder;
        const QString catalog = folder.filePath(u"catalog"_qs);
        QVERIFY(!seedOf(playlists, entries, largest).fill(catalog));
        // The sizes are refused before the folder is created, so a failed call leaves nothing to
        // clear away.
        QVERIFY(!QFileInfo::exists(catalog));
    }

    void aVideoThePlayerRefusesFillsNothing()
    {
        QTemporaryDir folder;
        CatalogSeed seed = seedOf(3, 10, 4);
        // Only the clip is replaced; the sizes are valid, so the refusal comes from the file.
        seed.clip = QStringLiteral(QUORVELL_FIXTURES_DIR "/media/not-a-video.mp4");
        QVERIFY(!seed.fill(folder.filePath(u"catalog"_qs)));
    }
};

// A core application is enough: pictures are checked as files and not shown.
QTEST_GUILESS_MAIN(TestCatalogSeed)
#include "tst_catalog_seed.moc"
