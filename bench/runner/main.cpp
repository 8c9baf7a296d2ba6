// Measures the app against its floor (a bare Qt Quick Controls window):
// start-up, resident memory, idle CPU per screen and the dashboard's frame
// rate, CPU time per frame and frame times, on the offscreen platform and,
// when a display is set, on X11; and sending a large video into the local
// catalog against cp of it on the same disk; sending one to the PeerTube test
// server on loopback against one curl PUT of it; and the app on a local catalog
// of 10 000 playlists and 100 000 videos against one of 50 playlists, and
// moving a video in its 10 000-entry playlist against a 51-entry one; and
// removing 1 000 entries of a 10 000-entry playlist at once against 10; and ten
// videos sent to the PeerTube test server a few at once through a link that
// limits each connection, against xargs -P running curl PUTs. Prints a
// table with a verdict per goal and writes it as JSON and a PNG chart.
// scripts/bench builds everything and runs this under Xvfb.

#include "bench_report.h"
#include "bench_runner.h"
#include "catalog_move_bench.h"
#include "catalog_remove_bench.h"
#include "catalog_scale_bench.h"
#include "catalog_search_bench.h"
#include "catalog_seed.h"
#include "catalog_send_bench.h"
#include "parallel_upload_bench.h"
#include "peertube_upload_bench.h"
#include "video_read_bench.h"

#include "platform/peertube/peertube_catalog.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

// Turns the options into run counts, where 0 skips a part, then runs the parts in turn. Each part
// adds its rows to one list and raises sendMissing or scaleMissing when it did not deliver. A
// failed part does not stop the report: the table, the JSON and the chart are still produced from
// the rows there are, and the exit code tells of the gap. The code is also 1 when the results
// folder cannot be made or the results cannot be written.
int main(int argc, char *argv[])
{
    // The report's own chart is drawn off screen; the measured programs get
    // their platform from the runner.
    const QByteArray display = qgetenv("DISPLAY");
    // Has to come before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Benchmarks of Quorvell Admin against a bare Qt Quick window."_qs);
    parser.addHelpOption();
    const QCommandLineOption outOption(u"out"_qs, u"Folder for results.json and results.png."_qs, u"folder"_qs,
                                       u"bench-results"_qs);
    const QCommandLineOption runsOption(u"runs"_qs, u"Start-ups of each program (median taken)."_qs, u"n"_qs, u"10"_qs);
    const QCommandLineOption memoryRunsOption(u"memory-runs"_qs, u"Memory readings of each program (median taken)."_qs,
                                              u"n"_qs, u"5"_qs);
    const QCommandLineOption idleOption(u"idle-seconds"_qs, u"How long each screen is left alone."_qs, u"s"_qs,
                                        u"10"_qs);
    const QCommandLineOption sendRunsOption(
            u"send-runs"_qs, u"Sends into the catalog and copies with cp (median taken); 0 skips them."_qs, u"n"_qs,
            u"3"_qs);
    const QCommandLineOption sendSizeOption(u"send-mib"_qs, u"Size of the video sent, in MiB."_qs, u"n"_qs, u"1024"_qs);
    // Has no default value, so an absent option reads as an empty string, which is replaced by the
    // results folder further down.
    const QCommandLineOption sendFolderOption(
            u"send-folder"_qs, u"Folder on the disk to send on (default: the results folder)."_qs, u"folder"_qs);
    const QCommandLineOption sendOnlyOption(u"send-only"_qs, u"Measure only sending to the catalog."_qs);
    const QCommandLineOption uploadRunsOption(
            u"upload-runs"_qs, u"Uploads to the PeerTube test server and curl PUTs (median taken); 0 skips them."_qs,
            u"n"_qs, u"7"_qs);
    const QCommandLineOption uploadSizeOption(u"upload-mib"_qs, u"Size of the video uploaded, in MiB."_qs, u"n"_qs,
                                              u"1024"_qs);
    const QCommandLineOption linkUploadSizeOption(
            u"link-upload-mib"_qs,
            u"Size of the video uploaded through a relay with a 40 ms round trip, in MiB; 0 leaves it out."_qs, u"n"_qs,
            u"1024"_qs);
    const QCommandLineOption uploadOnlyOption(u"upload-only"_qs,
                                              u"Measure only uploading to the PeerTube test server."_qs);
    const QCommandLineOption parallelUploadRunsOption(
            u"parallel-upload-runs"_qs,
            u"Rounds of sending ten videos to the PeerTube test server a few at once and one at a time, "
            "against xargs -P and curl (median taken); 0 skips them."_qs,
            u"n"_qs, u"1"_qs);
    // Takes its default from the catalog class, so the benchmark follows the app when that number
    // changes.
    const QCommandLineOption parallelUploadsOption(
            u"parallel-uploads"_qs, u"Uploads at once in that part (default: the catalog's own number)."_qs, u"n"_qs,
            QString::number(PeerTubeCatalog::defaultParallelUploads));
    const QCommandLineOption parallelUploadOnlyOption(
            u"parallel-upload-only"_qs, u"Measure only sending several videos at once to the PeerTube test server."_qs);
    const QCommandLineOption scaleRunsOption(
            u"scale-runs"_qs,
            u"Runs on the large and the small catalog, for each figure (median taken); 0 skips them."_qs, u"n"_qs,
            u"4"_qs);
    const QCommandLineOption scaleOnlyOption(u"scale-only"_qs, u"Measure only the app on a large catalog."_qs);
    const QCommandLineOption searchRunsOption(
            u"search-runs"_qs,
            u"Tours of the Playlist tab's search on 100 000 and on 50 playlists (95th percentile); 0 skips them."_qs,
            u"n"_qs, u"3"_qs);
    const QCommandLineOption searchOnlyOption(u"search-only"_qs,
                                              u"Measure only the Playlist tab's search on a large catalog."_qs);
    const QCommandLineOption readRunsOption(
            u"read-runs"_qs,
            u"Rounds of adding short clips and running ffprobe on them (median taken); 0 skips them."_qs, u"n"_qs,
            u"3"_qs);
    const QCommandLineOption readOnlyOption(u"read-only"_qs, u"Measure only reading videos."_qs);
    const QCommandLineOption removeRunsOption(
            u"remove-runs"_qs,
            u"Removals of 1 000 and of 10 entries of a 10 000-entry playlist (median taken); 0 skips them."_qs, u"n"_qs,
            u"5"_qs);
    const QCommandLineOption removeOnlyOption(u"remove-only"_qs,
                                              u"Measure only removing many videos of a playlist at once."_qs);
    parser.addOptions({outOption,
                       runsOption,
                       memoryRunsOption,
                       idleOption,
                       sendRunsOption,
                       sendSizeOption,
                       sendFolderOption,
                       sendOnlyOption,
                       uploadRunsOption,
                       uploadSizeOption,
                       linkUploadSizeOption,
                       uploadOnlyOption,
                       parallelUploadRunsOption,
                       parallelUploadsOption,
                       parallelUploadOnlyOption,
                       scaleRunsOption,
                       scaleOnlyOption,
                       searchRunsOption,
                       searchOnlyOption,
                       readRunsOption,
                       readOnlyOption,
                       removeRunsOption,
                       removeOnlyOption});
    // Ends the program itself on --help or an unknown option, so nothing below has touched the
    // disk by then.
    parser.process(app);

    const QDir out(parser.value(outOption));
    // Also succeeds when the folder exists already. It must come before the temporary folders,
    // since the seeded catalogs are put inside this one.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    const bool scaleOnly = parser.isSet(scaleOnlyOption);
    const bool sendOnly = parser.isSet(sendOnlyOption);
    // Pairs of the Qt platform name handed to the runner and the label shown in the progress lines
    // and passed on with it.
    QList<std::pair<QString, QString>> platforms {{u"offscreen"_qs, u"offscreen"_qs}};
    const bool uploadOnly = parser.isSet(uploadOnlyOption);
    const bool readOnly = parser.isSet(readOnlyOption);
    const bool parallelOnly = parser.isSet(parallelUploadOnlyOption);
    const bool removeOnly = parser.isSet(removeOnlyOption);
    const bool searchOnly = parser.isSet(searchOnlyOption);
    // One "only" leaves out everything else.
    const bool onlyOne = sendOnly || uploadOnly || readOnly || parallelOnly || scaleOnly || removeOnly || searchOnly;
    // The scale and search parts run inside the platform loop, so their flags keep the platforms.
    // The parts named here do without the loop, and an empty list skips it whole.
    if (sendOnly || uploadOnly || readOnly || parallelOnly || removeOnly)
        platforms.clear();
    else if (!display.isEmpty())
        platforms.append({u"xcb"_qs, u"Xvfb"_qs});

    // Made once and shown by every run of both platforms.
    const int scaleRuns = onlyOne && !scaleOnly ? 0 : parser.value(scaleRunsOption).toInt();
    // With --search-only this keeps its 3 default runs while scaleRuns becomes 0; with --send-only
    // both are 0. Text that is not a number also becomes 0, so it skips the part as well.
    const int searchRuns = onlyOne && !searchOnly ? 0 : parser.value(searchRunsOption).toInt();
    // Removed with its contents when main returns, so it has to be declared out here: the move,
    // scale and search benchmarks all work on catalogs inside it.
    QTemporaryDir catalogs(out.filePath(u"catalogs-XXXXXX"_qs));
    // Absolute: the app finds its catalog through a link to it.
    const QString largeCatalog = QDir(catalogs.path()).absoluteFilePath(u"large"_qs);
    // The baseline of both the scale and the search benchmark, so it is seeded when either of them
    // runs.
    const QString smallCatalog = QDir(catalogs.path()).absoluteFilePath(u"small"_qs);
    const QString searchCatalog = QDir(catalogs.path()).absoluteFilePath(u"search"_qs);
    // Covers seeding, moving, scale, search and removing. Once set, the scale and search parts
    // still to come are skipped, on the second platform too, and the run ends with exit code 1.
    bool scaleMissing = false;
    if (scaleRuns > 0 || searchRuns > 0) {
        // Progress goes to stderr and the report to stdout, so redirecting stdout keeps just the
        // results.
        std::fprintf(stderr, "seeding the large and the small catalog...\n");
        QElapsedTimer seeding;
        seeding.start();
        // The braces fill CatalogSeed by position, so the order here must follow its fields:
        // playlists, entries, then the size of the largest playlist.
        const auto seed = [](int playlists, int entries, int largest) {
            return CatalogSeed {QStringLiteral(QUORVELL_CATALOG_TOOL),
                                QStringLiteral(QUORVELL_SEND_CLIP),
                                QStringLiteral(QUORVELL_SEED_PICTURE),
                                playlists,
                                entries,
                                largest};
        };
        // The first failure stops the chain, and a catalog whose benchmark is skipped is not
        // seeded. The large one leaves 90 000 entries for its other 9 999 playlists, about nine
        // each on average; the search one leaves 199 998 for 99 999, an average of two; the small
        // one leaves 50 for 49.
        scaleMissing = !catalogs.isValid() || (scaleRuns > 0 && !seed(10000, 100000, 10000).fill(largeCatalog))
                || (searchRuns > 0 && !seed(100000, 200000, 2).fill(searchCatalog))
                // Enough to fill the window as the large one does (a 50-entry
                // playlist for the grid), so both draw the same rows and only
                // the catalog's size differs.
                || !seed(50, 100, 50).fill(smallCatalog);
        // Printed after a failed seeding too, so the time alone does not mean that the catalogs
        // are there.
        std::fprintf(stderr, "seeded in %.1f s\n", double(seeding.elapsed()) / 1000);
    }

    QList<BenchRow> rows;
    if (scaleRuns > 0 && !scaleMissing) {
        std::fprintf(stderr, "disk: moving a video in a large playlist against a small one...\n");
        // The count is 20 times the scale runs: 80 with the default of 4.
        const QList<BenchRow> moved = CatalogMoveBench({largeCatalog, smallCatalog, 20 * scaleRuns}).run();
        // A plain assignment loses nothing, because this block is entered only while the flag is
        // still false. An empty result also keeps the scale and search parts from running.
        scaleMissing = moved.isEmpty();
        rows += moved;
    }
    for (const auto &[platform, label] : platforms) {
        // Filled by position: after the folder of the binaries come the start-up runs, the memory
        // runs and the idle seconds. The same runner is lent to the scale and search benchmarks
        // below, so it is made even when its own figures are skipped.
        BenchRunner runner({platform, label, QStringLiteral(QUORVELL_BINARY_DIR), parser.value(runsOption).toInt(),
                            parser.value(memoryRunsOption).toInt(), parser.value(idleOption).toInt()});
        // With --scale-only or --search-only the loop still runs, but without the figures that do
        // not depend on a catalog.
        if (!scaleOnly && !searchOnly) {
            std::fprintf(stderr, "%s: start-up...\n", qPrintable(label));
            rows += runner.startUp();
            std::fprintf(stderr, "%s: memory...\n", qPrintable(label));
            rows += runner.memory();
            std::fprintf(stderr, "%s: idle screens...\n", qPrintable(label));
            rows += runner.idleScreens();
        }
        // A failure on the first platform skips this on the second, rather than measuring again
        // with a result already known to be incomplete.
        if (scaleRuns > 0 && !scaleMissing) {
            std::fprintf(stderr, "%s: large catalog against small...\n", qPrintable(label));
            const QList<BenchRow> scaled =
                    CatalogScaleBench(runner,
                                      {largeCatalog, smallCatalog, u"10 000 / 50"_qs, scaleRuns, platform == u"xcb"_qs,
                                       QStringLiteral(QUORVELL_SEED_PICTURE)})
                            .run();
            // Every figure of it, or the run failed.
            scaleMissing = scaled.size() < 10;
            // Rows of an incomplete run are kept: with nine of them, the report shows all nine,
            // yet the search below is skipped and the exit code is 1.
            rows += scaled;
        }
        if (searchRuns > 0 && !scaleMissing) {
            std::fprintf(stderr, "%s: search on 100 000 playlists against 50...\n", qPrintable(label));
            // The last option is true on the offscreen platform only, whereas the scale benchmark
            // above gets its flag on xcb only.
            const QList<BenchRow> searched = CatalogSearchBench(runner,
                                                                {searchCatalog, smallCatalog, u"100 000 / 50"_qs,
                                                                 searchRuns, platform == u"offscreen"_qs})
                                                     .run();
            scaleMissing = searched.isEmpty();
            rows += searched;
        }
    }

    // Shared by the send, upload, parallel upload and read parts. A part that is skipped leaves it
    // alone, so skipping is not a failure.
    bool sendMissing = false;
    // Where the scratch folders of all the parts below go. The seeded catalogs stay in the results
    // folder whatever this says.
    const QString folder = parser.value(sendFolderOption).isEmpty() ? out.path() : parser.value(sendFolderOption);
    // The count lives in the if itself, so each part below has its own and skips its whole block,
    // scratch folder included, at 0.
    if (const int removeRuns = onlyOne && !removeOnly ? 0 : parser.value(removeRunsOption).toInt(); removeRuns > 0) {
        std::fprintf(stderr, "disk: removing 1 000 videos of a playlist at once against 10...\n");
        // Goes at the end of this block, so its disk space is free again before the next part
        // starts. The parts below do the same.
        QTemporaryDir scratch(QDir(folder).filePath(u"remove-XXXXXX"_qs));
        // The inner braces are a CatalogSeed: 2 playlists with 10 001 entries, 10 000 of them in
        // the largest, which leaves one for the other. A scratch folder that could not be made
        // gives an empty list, which counts as a failed part.
        const QList<BenchRow> removed = scratch.isValid()
                ? CatalogRemoveBench({{QStringLiteral(QUORVELL_CATALOG_TOOL), QStringLiteral(QUORVELL_SEND_CLIP),
                                       QStringLiteral(QUORVELL_SEED_PICTURE), 2, 10001, 10000},
                                      scratch.path(),
                                      removeRuns})
                          .run()
                : QList<BenchRow> {};
        // Joined with the old value, since this part runs even after an earlier one has failed and
        // must not clear the flag.
        scaleMissing = scaleMissing || removed.isEmpty();
        rows += removed;
    }
    if (const int sendRuns = onlyOne && !sendOnly ? 0 : parser.value(sendRunsOption).toInt(); sendRuns > 0) {
        std::fprintf(stderr, "disk: send to the catalog against cp...\n");
        QTemporaryDir scratch(QDir(folder).filePath(u"send-XXXXXX"_qs));
        // The option is in MiB and the benchmark takes bytes: 1024 << 20 is 1 073 741 824. The
        // shift is done on a 64-bit value, so sizes of 2 GiB and more fit.
        const QList<BenchRow> sent = scratch.isValid()
                ? CatalogSendBench({QStringLiteral(QUORVELL_CATALOG_TOOL), scratch.path(),
                                    QStringLiteral(QUORVELL_SEND_CLIP), parser.value(sendSizeOption).toLongLong() << 20,
                                    sendRuns})
                          .run()
                : QList<BenchRow> {};
        // The first part to set this flag, so there is no earlier failure to keep; the later ones
        // join theirs to it.
        sendMissing = sent.isEmpty();
        rows += sent;
    }
    if (const int uploadRuns = onlyOne && !uploadOnly ? 0 : parser.value(uploadRunsOption).toInt(); uploadRuns > 0) {
#ifdef QUORVELL_PEERTUBE_SEND
        // On loopback, then through a link with a 40 ms round trip.
        const QList<std::pair<qint64, std::chrono::milliseconds>> links {
                {parser.value(uploadSizeOption).toLongLong(), std::chrono::milliseconds(0)},
                {parser.value(linkUploadSizeOption).toLongLong(), std::chrono::milliseconds(40)}};
        for (const auto &[mib, roundTrip] : links) {
            // Leaves out this link alone, without counting it as missing. A size that is not a
            // number reads as 0 and lands here too.
            if (mib <= 0)
                continue;
            std::fprintf(stderr, "%s: upload to the PeerTube test server against curl...\n",
                         roundTrip.count() ? "40 ms round trip" : "loopback");
            // Made anew for each link, so what the loopback uploads left there is gone before the
            // 40 ms ones start.
            QTemporaryDir scratch(QDir(folder).filePath(u"upload-XXXXXX"_qs));
            const QList<BenchRow> sent = scratch.isValid()
                    ? PeerTubeUploadBench({QStringLiteral(QUORVELL_PEERTUBE_SEND),
                                           QStringLiteral(QUORVELL_PEERTUBE_SERVER), scratch.path(),
                                           QStringLiteral(QUORVELL_SEND_CLIP), mib << 20, uploadRuns, roundTrip})
                              .run()
                    : QList<BenchRow> {};
            // A failure on loopback does not stop the slower link from being measured, but it
            // stays on record.
            sendMissing = sendMissing || sent.isEmpty();
            rows += sent;
        }
#else
        // peertube-send is built with the tests.
        std::fputs("The upload benchmark needs a build with QUORVELL_BUILD_TESTS.\n", stderr);
        // The part was asked for and cannot be run, so the exit code has to show it; --upload-runs
        // 0 avoids that in a build without the tool.
        sendMissing = true;
#endif
    }
    if (const int parallelRuns = onlyOne && !parallelOnly ? 0 : parser.value(parallelUploadRunsOption).toInt();
        parallelRuns > 0) {
#ifdef QUORVELL_PEERTUBE_SEND
        std::fprintf(stderr,
                     "100 Mbit/s per connection: ten uploads, a few at once and one at a time, against xargs...\n");
        QTemporaryDir scratch(QDir(folder).filePath(u"parallel-upload-XXXXXX"_qs));
        ParallelUploadBench::Options options;
        options.sendTool = QStringLiteral(QUORVELL_PEERTUBE_SEND);
        options.serverScript = QStringLiteral(QUORVELL_PEERTUBE_SERVER);
        options.scratchFolder = scratch.path();
        options.clip = QStringLiteral(QUORVELL_SEND_CLIP);
        // At least one upload at a time, so 0, a negative number or text that is not a number all
        // become 1.
        options.parallel = std::max(1, parser.value(parallelUploadsOption).toInt());
        options.runs = parallelRuns;
        // The options refer to the scratch folder by path only, so scratch has to outlive this
        // call.
        const QList<BenchRow> sent = scratch.isValid() ? ParallelUploadBench(options).run() : QList<BenchRow> {};
        sendMissing = sendMissing || sent.isEmpty();
        rows += sent;
#else
        std::fputs("The parallel upload benchmark needs a build with QUORVELL_BUILD_TESTS.\n", stderr);
        // Counts as a failure like the upload part above, unless --parallel-upload-runs is 0 or
        // another part was chosen alone.
        sendMissing = true;
#endif
    }
    if (const int readRuns = onlyOne && !readOnly ? 0 : parser.value(readRunsOption).toInt(); readRuns > 0) {
        std::fprintf(stderr, "disk: reading videos, against ffprobe...\n");
        QTemporaryDir scratch(QDir(folder).filePath(u"read-XXXXXX"_qs));
        const QList<BenchRow> read = scratch.isValid()
                ? VideoReadBench(
                          {QStringLiteral(QUORVELL_CATALOG_TOOL), scratch.path(), out.absolutePath(), 200, readRuns})
                          .run()
                : QList<BenchRow> {};
        // Reading has no flag of its own: an empty result is recorded with the sends and has the
        // same effect on the exit code.
        sendMissing = sendMissing || read.isEmpty();
        rows += read;
    }
    // Printed before the files are written, so the figures of a long run can still be read when
    // the folder turns out not to be writable.
    std::fputs(qPrintable(BenchReport::table(rows)), stdout);
    QFile json(out.filePath(u"results.json"_qs));
    // Stops at the first step that fails, so no chart is drawn when the JSON could not be opened
    // or written.
    const bool written = json.open(QIODevice::WriteOnly)
            && json.write(QJsonDocument(BenchReport::json(rows)).toJson()) > 0
            && BenchReport::writeChart(rows, out.filePath(u"results.png"_qs));
    // Leaves before the summary, which is printed only when both files were written.
    if (!written) {
        std::fprintf(stderr, "Cannot write the results into %s\n", qPrintable(out.path()));
        return 1;
    }
    std::fprintf(stdout, "Results: %s\n", qPrintable(out.absolutePath()));
    std::fputs(qPrintable(BenchReport::summary(rows)), stdout);
    // Every goal was measured: a missing figure is a failure of the run, not a pass.
    return rows.isEmpty() || sendMissing || scaleMissing ? 1 : 0;
}
