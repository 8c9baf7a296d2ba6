#include "fake_video_probe.h"
#include "platform/catalog/local_catalog.h"
#include "small_disk.h"
#include "test_files.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The defaults describe a failed run, so a tool that could not start or did not end in time
// matches neither exit code 0, 1 nor 2.
struct Run {
    int exitCode = -1;
    bool crashed = true;
    QString out;
    QString err;
};

} // namespace

// Drives the real quorvell-catalog executable on a catalog in a temporary
// folder, as an administrator's script would.
class TestCatalogTool : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_catalog;

    QString catalog() const { return m_catalog; }
    static QString clip() { return QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm"); }

    // Returns without waiting, so a caller can kill the tool or run several at once. Every command
    // works on this test's catalog, because the option is put before the given arguments.
    void start(QProcess &process, const QStringList &args, const std::function<void()> &childSetUp = {})
    {
#ifdef Q_OS_UNIX
        // The modifier runs in the child between fork and exec, so limits and signal settings
        // reach the tool but not the test process.
        if (childSetUp)
            process.setChildProcessModifier(childSetUp);
#endif
        process.start(QStringLiteral(QUORVELL_CATALOG_TOOL), QStringList {u"--catalog"_qs, catalog()} + args);
        // Standard input ends at once; a tool that read from it would get end of file instead of
        // waiting.
        process.closeWriteChannel();
    }

    static Run finished(QProcess &process)
    {
        if (!process.waitForFinished(60000))
            return {};
        return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    Run run(const QStringList &args, const std::function<void()> &childSetUp = {})
    {
        QProcess process;
        start(process, args, childSetUp);
        return finished(process);
    }

    // A video the player opens, grown to size by padding after its end.
    QString bigVideo(qint64 size)
    {
        const QString path = m_dir->filePath(u"big clip.webm"_qs);
        QByteArray bytes = fileBytes(clip());
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        writeFile(path, bytes);
        return path;
    }

    // Size of the largest part file, or -1 when there is none. The -1 keeps "no copy begun" apart
    // from "a part file of 0 bytes": waiting for 0 goes on at -1 and ends at 0.
    qint64 partBytes() const
    {
        qint64 most = -1;
        for (const QFileInfo &part : QDir(catalog() + u"/media/tmp"_qs).entryInfoList({u"*.part"_qs}, QDir::Files))
            most = std::max(most, part.size());
        return most;
    }

    // A failed check here leaves only this helper, so a caller with more steps must ask
    // QTest::currentTestFailed() itself.
    void expectAnOrderlyCatalog(const QString &playlist, int entries)
    {
        const Run check = run({u"check"_qs});
        QVERIFY2(check.exitCode == 0 && !check.crashed, qPrintable(check.out + check.err));
        const Run videos = run({u"--json"_qs, u"videos"_qs, playlist});
        QCOMPARE(videos.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(videos.out.toUtf8()).array().size(), entries);
        // Looked at after two further runs of the tool, so a part file left by a killed copy has
        // to be gone by now.
        QCOMPARE(QDir(catalog() + u"/media/tmp"_qs).entryList({u"*.part"_qs}, QDir::Files), QStringList());
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_catalog = m_dir->filePath(u"catalog"_qs);
    }

    void scriptsAPlaylistFromStartToEnd()
    {
        const QString picture = m_dir->filePath(u"cover.png"_qs);
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));

        const Run created = run({u"create"_qs, u"Evening news"_qs, u"--thumbnail"_qs, picture});
        QVERIFY2(created.exitCode == 0, qPrintable(created.err));
        const QString id = created.out.trimmed();
        QVERIFY(QRegularExpression(u"^[0-9]+$"_qs).match(id).hasMatch());

        const Run added = run({u"add"_qs, id, clip()});
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        const QString entry = added.out.section(u'\t', 0, 0);
        QVERIFY(QRegularExpression(u"^[0-9]+$"_qs).match(entry).hasMatch());
        QVERIFY2(added.err.isEmpty(), qPrintable(added.err)); // no progress bar when not on a terminal

        const Run listed = run({u"playlists"_qs});
        QCOMPARE(listed.out.section(u'\t', 0, 2), id + u"\tEvening news\t1"_qs);
        const Run videos = run({u"videos"_qs, id});
        QVERIFY2(videos.out.startsWith(entry + u"\tclip-320x180\t"_qs), qPrintable(videos.out));
        QCOMPARE(run({u"check"_qs}).exitCode, 0);

        QCOMPARE(run({u"remove-video"_qs, id, entry}).exitCode, 0);
        const Run again = run({u"remove-video"_qs, id, entry});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(u"no such entry"_qs), qPrintable(again.err));
        QCOMPARE(run({u"remove-playlist"_qs, id}).exitCode, 0);
        QCOMPARE(run({u"playlists"_qs}).out, QString());
        QCOMPARE(run({u"check"_qs}).exitCode, 0);
        // Its id is not given to the next playlist.
        const Run next = run({u"create"_qs, u"Late news"_qs});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(next.out.trimmed().toLongLong() > id.toLongLong(), qPrintable(next.out));
    }

    // Several ids in one removal: all go, or none when one of them is not
    // there (or not a number).
    void removalsOfSeveralAreAllOrNothing()
    {
        QStringList playlists;
        for (const QString &title : {u"One"_qs, u"Two"_qs, u"Three"_qs}) {
            const Run created = run({u"create"_qs, title});
            QVERIFY2(created.exitCode == 0, qPrintable(created.err));
            playlists.append(created.out.trimmed());
        }
        const Run added = run({u"--json"_qs, u"add"_qs, playlists.at(0), clip(), clip(), clip()});
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        QStringList entries;
        for (const QJsonValue &entry : QJsonDocument::fromJson(added.out.toUtf8()).array())
            entries.append(QString::number(entry[u"id"_qs].toInteger()));
        QCOMPARE(entries.size(), 3);

        struct Case {
            QStringList args;
            int exitCode;
            QString message;
        };
        const Case refused[] = {
                {{u"remove-video"_qs, playlists.at(0), entries.at(0), u"999"_qs, entries.at(2)},
                 1,
                 u"no such entry: playlist %1 has no entry 999; nothing was removed."_qs.arg(playlists.at(0))},
                // An entry of another playlist is not this one's.
                {{u"remove-video"_qs, playlists.at(1), entries.at(0)},
                 1,
                 u"no such entry: playlist %1 has no entry %2."_qs.arg(playlists.at(1), entries.at(0))},
                {{u"remove-video"_qs, playlists.at(0), entries.at(0), u"x"_qs}, 2, u"positive whole numbers"_qs},
                {{u"remove-playlist"_qs, playlists.at(1), u"998"_qs, u"999"_qs},
                 1,
                 u"no such playlist: 998, 999; nothing was removed."_qs},
                {{u"remove-playlist"_qs, u"999"_qs}, 1, u"There is no such playlist any more."_qs},
        };
        for (const Case &c : refused) {
            const Run result = run(c.args);
            QCOMPARE(result.exitCode, c.exitCode);
            QVERIFY2(result.err.contains(c.message), qPrintable(result.err));
        }
        expectAnOrderlyCatalog(playlists.at(0), 3);
        QCOMPARE(run({u"playlists"_qs}).out.count(u'\n'), 3);

        // An id given twice counts once.
        QCOMPARE(run({u"remove-video"_qs, playlists.at(0), entries.at(0), entries.at(2), entries.at(0)}).exitCode, 0);
        expectAnOrderlyCatalog(playlists.at(0), 1);
        QCOMPARE(run({u"remove-playlist"_qs, playlists.at(0), playlists.at(2)}).exitCode, 0);
        QCOMPARE(run({u"playlists"_qs}).out.section(u'\t', 0, 1), playlists.at(1) + u"\tTwo"_qs);
        QCOMPARE(QDir(catalog() + u"/media"_qs).entryList(QDir::Files), QStringList());
        QCOMPARE(run({u"check"_qs}).exitCode, 0);
    }

    void refusesBadUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList {} << 2 << u"usage: quorvell-catalog"_qs;
        QTest::newRow("unknown command") << QStringList {u"drop"_qs} << 2 << u"unknown command"_qs;
        QTest::newRow("id not a number") << QStringList {u"videos"_qs, u"1; DROP TABLE entries"_qs} << 2
                                         << u"positive whole numbers"_qs;
        QTest::newRow("empty title") << QStringList {u"create"_qs, u"   "_qs} << 1 << u"needs a title"_qs;
        QTest::newRow("no such playlist")
                << QStringList {u"add"_qs, u"99"_qs, u"/dev/zero"_qs} << 1 << u"no such playlist"_qs;
        QTest::newRow("move to place 0") << QStringList {u"move"_qs, u"1"_qs, u"1"_qs, u"0"_qs} << 2
                                         << u"a position is a whole number from 1"_qs;
        QTest::newRow("move without a place") << QStringList {u"move"_qs, u"1"_qs, u"1"_qs} << 2 << u"usage"_qs;
        QTest::newRow("move in no such playlist")
                << QStringList {u"move"_qs, u"99"_qs, u"1"_qs, u"1"_qs} << 1 << u"no longer in the playlist"_qs;
        QTest::newRow("thumbnail with another command")
                << QStringList {u"playlists"_qs, u"--thumbnail"_qs, u"x.png"_qs} << 2 << u"usage"_qs;
        QTest::newRow("search with another command")
                << QStringList {u"videos"_qs, u"1"_qs, u"--search"_qs, u"x"_qs} << 2 << u"usage"_qs;
        QTest::newRow("rename without a title") << QStringList {u"rename"_qs, u"1"_qs} << 2 << u"usage"_qs;
        QTest::newRow("rename to blank") << QStringList {u"rename"_qs, u"1"_qs, u" "_qs} << 1 << u"needs a title"_qs;
        QTest::newRow("rename no such playlist")
                << QStringList {u"rename"_qs, u"99"_qs, u"New"_qs} << 1 << u"no such playlist"_qs;
        QTest::newRow("thumbnail not a picture")
                << QStringList {u"set-thumbnail"_qs, u"1"_qs, u"/dev/null"_qs} << 1 << u"null"_qs;
    }

    void refusesBadUse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run result = run(args);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
    }

    // Files a person might pick by mistake or on purpose: each is refused
    // without reading from it, and the catalog stays in order.
    void refusesFilesThatAreNotVideos()
    {
        const QString id = run({u"create"_qs, u"A"_qs}).out.trimmed();
        const QString text = m_dir->filePath(u"notes.mp4"_qs);
        QVERIFY(writeFile(text, "just text\n"));
        const QString empty = m_dir->filePath(u"empty.mp4"_qs);
        QVERIFY(writeFile(empty, {}));
        QStringList files {text, empty, u"/dev/zero"_qs, m_dir->path(), m_dir->filePath(u"missing.mp4"_qs)};
#ifdef Q_OS_UNIX
        // A symbolic link to itself can never be resolved, so opening it fails although the name
        // exists.
        const QString loop = m_dir->filePath(u"loop.mp4"_qs);
        QVERIFY(QFile::link(loop, loop));
        files.append(loop);
#endif
        // All files go into one command, so one refusal must not stop the others from being looked
        // at.
        const Run added = run(QStringList {u"add"_qs, id} + files);
        QCOMPARE(added.exitCode, 1);
        QCOMPARE(added.out, QString());
        // One line of error text per file: six on Unix with the link, five elsewhere.
        QCOMPARE(added.err.count(u'\n'), files.size());
        expectAnOrderlyCatalog(id, 0);
    }

    // The tool is killed at many moments of a copy; whatever moment it
    // died, the catalog is in order afterwards and holds the video or not.
    void aKilledCopyLeavesAnOrderlyCatalog()
    {
#ifndef Q_OS_UNIX
        QSKIP("kills with SIGKILL");
#else
        const QString id = run({u"create"_qs, u"A"_qs}).out.trimmed();
        const qint64 size = 48 * 1024 * 1024;
        const QString clip = bigVideo(size);
        int stored = 0;
        // The moments run from the first sight of a part file (0) over 1, 8, 24 and 40 MiB to the
        // full 48 MiB, where the bytes are copied but the tool may still have work to do.
        for (qint64 killAt : {qint64(0), qint64(1) << 20, qint64(8) << 20, qint64(24) << 20, qint64(40) << 20, size}) {
            QProcess tool;
            start(tool, {u"add"_qs, id, clip});
            // Waits until the copy has come that far (a part file that
            // large, or the copy finished), then kills at once.
            QVERIFY(QTest::qWaitFor([&] { return partBytes() >= killAt || tool.state() == QProcess::NotRunning; },
                                    60000));
            // The state is asked again because the tool may have ended meanwhile. Its processId
            // would then be 0, and kill with 0 signals the test's own process group.
            if (tool.state() == QProcess::Running)
                ::kill(pid_t(tool.processId()), SIGKILL);
            tool.waitForFinished(30000);
            if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
                ++stored;
            QVERIFY(!QTest::currentTestFailed());
            const Run videos = run({u"--json"_qs, u"videos"_qs, id});
            const int entries = int(QJsonDocument::fromJson(videos.out.toUtf8()).array().size());
            // Not an equality: a kill can land after the entry was stored but before the tool
            // exits, so it is in the list without being counted.
            QVERIFY(entries >= stored);
            expectAnOrderlyCatalog(id, entries);
            // The next round would build on a catalog already found broken.
            if (QTest::currentTestFailed())
                return;
        }
#endif
    }

    // The app and the tool change one catalog at the same time: every
    // change is kept, nobody sees "database is locked", and the app's list
    // shows the tool's playlists without being told.
    // Two scripts reorder one playlist at the same moment: each move is
    // made whole, one after the other, and no video is lost or doubled.
    void twoProcessesMoveAtOnce()
    {
        const QString id = run({u"create"_qs, u"Order"_qs}).out.trimmed();
        const Run added = run({u"add"_qs, id, clip(), clip(), clip(), clip()});
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        QStringList entries;
        for (const QString &line : added.out.split(u'\n', Qt::SkipEmptyParts))
            entries.append(line.section(u'\t', 0, 0));
        QCOMPARE(entries.size(), 4);
        // The first to the end and the last to the front: either way round,
        // the same order comes out.
        QProcess toEnd;
        QProcess toFront;
        start(toEnd, {u"move"_qs, id, entries.at(0), u"4"_qs});
        start(toFront, {u"move"_qs, id, entries.at(3), u"1"_qs});
        for (QProcess *tool : {&toEnd, &toFront}) {
            const Run moved = finished(*tool);
            QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
        }
        QStringList order;
        for (const QString &line : run({u"videos"_qs, id}).out.split(u'\n', Qt::SkipEmptyParts))
            order.append(line.section(u'\t', 0, 0));
        QCOMPARE(order, (QStringList {entries.at(3), entries.at(1), entries.at(2), entries.at(0)}));
        const Run far = run({u"move"_qs, id, entries.at(0), u"5"_qs});
        QCOMPARE(far.exitCode, 1);
        QVERIFY2(far.err.contains(u"no place 5 in this playlist; it holds 4"_qs), qPrintable(far.err));
        QCOMPARE(run({u"check"_qs}).exitCode, 0);
    }

    // The app and the tool change one catalog at the same time: every
    // change is kept, nobody sees "database is locked", and the app's list
    // shows the tool's playlists without being told.
    void theAppAndTheToolWriteAtOnce()
    {
        // They even make the catalog together: whoever comes second finds
        // the schema in place.
        std::vector<std::unique_ptr<QProcess>> tools;
        for (int i = 1; i <= 4; ++i) {
            tools.push_back(std::make_unique<QProcess>());
            start(*tools.back(), {u"create"_qs, u"From the tool %1"_qs.arg(i)});
        }
        LocalCatalog app(catalog(), [] { return std::make_unique<FakeVideoProbe>(); });
        QAbstractItemModel *playlists = app.playlists();
        int done = 0;
        for (int i = 1; i <= 4; ++i) {
            CatalogReply *reply = app.createPlaylist(u"From the app %1"_qs.arg(i), {});
            // Counts only replies that end as Done, so a failed one keeps the total below 4.
            connect(reply, &CatalogReply::finished, this,
                    [&done, reply] { done += reply->outcome() == CatalogReply::Done; });
        }
        // waitForFinished runs no event loop; the QTRY checks below do, and signals that need one
        // arrive there.
        for (const auto &tool : tools) {
            QVERIFY(tool->waitForFinished(60000));
            QVERIFY2(tool->exitCode() == 0, tool->readAllStandardError().constData());
        }
        QTRY_COMPARE_WITH_TIMEOUT(done, 4, 30000);
        // Four playlists from the app and four from the tools; the wait leaves the app time to
        // notice the other processes' changes.
        QTRY_COMPARE_WITH_TIMEOUT(playlists->rowCount(), 8, 10000);
        const Run listed = run({u"playlists"_qs});
        QCOMPARE(listed.out.count(u'\n'), 8);
    }

    // Renamed by the tool, a playlist is found by its new words, by the
    // tool and by the app's narrowed list alike; its picture is replaced.
    void renamesSearchesAndReplacesThumbnails()
    {
        const QString news = run({u"create"_qs, u"Evening news"_qs}).out.trimmed();
        QCOMPARE(run({u"create"_qs, u"Sport"_qs}).exitCode, 0);
        LocalCatalog app(catalog(), [] { return std::make_unique<FakeVideoProbe>(); });
        app.setPlaylistSearch(u"matinee"_qs);
        QAbstractItemModel *found = app.playlists();
        QTRY_VERIFY(static_cast<PagedListModel *>(found)->loaded());
        QCOMPARE(found->rowCount(), 0);

        const Run renamed = run({u"rename"_qs, news, u"Matinées"_qs});
        QVERIFY2(renamed.exitCode == 0, qPrintable(renamed.err));
        QCOMPARE(run({u"playlists"_qs, u"--search"_qs, u"MATINEE"_qs}).out.section(u'\t', 0, 1),
                 news + u"\tMatinées"_qs);
        QCOMPARE(run({u"playlists"_qs, u"--search"_qs, u"news"_qs}).out, QString());
        QTRY_COMPARE_WITH_TIMEOUT(found->rowCount(), 1, 10000);
        QCOMPARE(found->index(0, 0).data(Qt::UserRole + 1).toString(), u"Matinées"_qs);
        app.setPlaylistSearch({});
        QTRY_COMPARE(found->rowCount(), 2);

        const QString picture = m_dir->filePath(u"cover.png"_qs);
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(picture));
        const Run set = run({u"set-thumbnail"_qs, news, picture});
        QVERIFY2(set.exitCode == 0, qPrintable(set.err));
        const QJsonArray listed = QJsonDocument::fromJson(run({u"--json"_qs, u"playlists"_qs}).out.toUtf8()).array();
        QCOMPARE(listed.at(0)[u"title"_qs].toString(), u"Matinées"_qs);
        QVERIFY(QImage(listed.at(0)[u"thumbnail"_qs].toString()).pixelColor(25, 25) != QColor(Qt::white));
        QCOMPARE(run({u"check"_qs}).exitCode, 0);
    }

    // A write that fails stops the copy with its reason: a full disk is
    // said plainly, with the folder, and any other failure with the
    // system's reason. The catalog stays in order and the next add goes
    // through.
    void aFailedWriteSaysWhyAndLeavesAnOrderlyCatalog_data()
    {
        QTest::addColumn<bool>("smallDisk"); // else a file-size limit
        QTest::newRow("a full disk") << true;
        QTest::newRow("a file-size limit") << false;
    }

    void aFailedWriteSaysWhyAndLeavesAnOrderlyCatalog()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a small file system or a per-process file-size limit");
#else
        QFETCH(bool, smallDisk);
        // A real file system that fills up: a tmpfs of 4 MiB under the catalog.
        SmallDisk disk;
        QString reason;
        std::function<void()> limit;
        if (smallDisk) {
            QVERIFY(QDir().mkpath(catalog()));
            if (const QString why = disk.mount(catalog(), 4); !why.isEmpty())
                QSKIP(qPrintable(u"mounting a small tmpfs needs root with CAP_SYS_ADMIN (%1); "
                                 "the file-size limit row still runs"_qs.arg(why)));
            reason = u"The disk is full (folder %1)"_qs.arg(QDir::toNativeSeparators(catalog() + u"/media/tmp"_qs));
        } else {
            limit = [] {
                const rlimit fileSize {2 * 1024 * 1024, 2 * 1024 * 1024};
                setrlimit(RLIMIT_FSIZE, &fileSize);
                std::signal(SIGXFSZ, SIG_IGN); // a failing write instead of the signal
            };
            reason = QString::fromStdString(std::generic_category().message(EFBIG));
        }
        const QString id = run({u"create"_qs, u"A"_qs}).out.trimmed();
        const Run full = run({u"add"_qs, id, bigVideo(8 * 1024 * 1024)}, limit);
        QCOMPARE(full.exitCode, 1);
        QVERIFY2(full.err.contains(reason), qPrintable(full.err));
        expectAnOrderlyCatalog(id, 0);
        QCOMPARE(run({u"add"_qs, id, clip()}, limit).exitCode, 0);
        expectAnOrderlyCatalog(id, 1);
#endif
    }

    // The tool is killed at each of its flushes to disk in turn, until an add
    // runs to its end. Whichever flush it died at, the next open finds the
    // catalog in order, with nothing left in media/tmp: a file is copied,
    // flushed and renamed into place before the row that names it commits.
    void aKillAtAnyFlushLeavesAnOrderlyCatalog()
    {
#ifndef Q_OS_LINUX
        QSKIP("stops the tool with strace");
#else
        const QString strace = QStandardPaths::findExecutable(u"strace"_qs);
        if (strace.isEmpty())
            QSKIP("needs strace (scripts/setup installs it)");
        int kills = 0;
        for (const QString &call : {u"fsync"_qs, u"fdatasync"_qs}) {
            bool completed = false;
            for (int n = 1; !completed && n <= 40; ++n) {
                // A catalog of its own each time, so that every add stores a new file.
                m_catalog = m_dir->filePath(u"catalog-%1-%2"_qs.arg(call).arg(n));
                const QString id = run({u"create"_qs, u"A"_qs}).out.trimmed();
                QProcess tool;
                // The leak checker of a sanitizer build stops the world with
                // ptrace at exit, which a traced process cannot.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(u"ASAN_OPTIONS"_qs, environment.value(u"ASAN_OPTIONS"_qs) + u":detect_leaks=0"_qs);
                tool.setProcessEnvironment(environment);
                tool.start(strace,
                           {u"-f"_qs, u"-qq"_qs, u"-o"_qs, u"/dev/null"_qs, u"-e"_qs,
                            u"inject=%1:signal=SIGKILL:when=%2"_qs.arg(call).arg(n),
                            QStringLiteral(QUORVELL_CATALOG_TOOL), u"--catalog"_qs, catalog(), u"add"_qs, id, clip()});
                tool.closeWriteChannel();
                const Run added = finished(tool);
                if (n == 1 && !added.crashed && added.err.contains(u"ptrace"_qs))
                    QSKIP(qPrintable(u"strace cannot trace here: "_qs + added.err));
                completed = !added.crashed;
                kills += added.crashed;
                QVERIFY2(added.crashed || added.exitCode == 0, qPrintable(added.err));
                const Run videos = run({u"--json"_qs, u"videos"_qs, id});
                const int entries = int(QJsonDocument::fromJson(videos.out.toUtf8()).array().size());
                QVERIFY(entries == 1 || (entries == 0 && added.crashed));
                expectAnOrderlyCatalog(id, entries);
                QCOMPARE(QDir(catalog() + u"/media/tmp"_qs).entryList(QDir::Files | QDir::Hidden), QStringList());
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY2(completed, qPrintable(call));
        }
        QVERIFY(kills > 2); // the flushes of the copy, its folder and the commit at least
#endif
    }

    // A file name that is not valid text (here Latin-1 bytes) reaches Qt
    // with its bad bytes replaced, and no longer names the file: said so,
    // rather than "does not exist".
    void aFileNameThatIsNotTextIsSaidToBeSo()
    {
#ifndef Q_OS_UNIX
        QSKIP("file names are bytes on Unix");
#else
        const QString id = run({u"create"_qs, u"A"_qs}).out.trimmed();
        const QByteArray name = QFile::encodeName(m_dir->path()) + "/caf\xe9.webm";
        const QByteArray bytes = fileBytes(clip());
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        // Through a shell, whose pattern hands the tool the name's own bytes.
        QProcess shell;
        shell.setWorkingDirectory(m_dir->path());
        shell.start(u"/bin/sh"_qs,
                    {u"-c"_qs, u"exec \"$0\" --catalog \"$1\" add \"$2\" caf*.webm"_qs,
                     QStringLiteral(QUORVELL_CATALOG_TOOL), catalog(), id});
        shell.closeWriteChannel();
        const Run added = finished(shell);
        ::unlink(name.constData()); // a name the temporary folder's clean-up cannot give
        QCOMPARE(added.exitCode, 1);
        QVERIFY2(added.err.contains(u"The file name is not valid text; rename the file"_qs), qPrintable(added.err));
        expectAnOrderlyCatalog(id, 0);
#endif
    }
};

QTEST_GUILESS_MAIN(TestCatalogTool)
#include "tst_catalog_tool.moc"
