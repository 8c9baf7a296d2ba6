// Sends videos to a PeerTube instance the way the app does, in a process
// of its own that a test can kill: the real sign-in provider and session,
// and the real PeerTubeCatalog with its upload journal in the app-data
// folder given, reading the video with FFmpeg as the app does. Run
// again with no file, it sends what the journal holds. Several files are
// queued in the order given and sent as the catalog sends them, --parallel
// at once (the catalog's own default when not given).
//
//   peertube-send --instance URL --app-data DIR [--user NAME] [--parallel N] [--playlist ID FILE...]
//
// The password is one line on standard input. Prints "SIGNED IN", then
// "PROGRESS DONE TOTAL FILE" as bytes of a job go out (at least a MiB
// apart), then "DONE" or "FAILED reason" for each job; exits 0 when every
// job is done.

#include "platform/catalog/ffmpeg_video_probe.h"
#include "platform/peertube/peertube_catalog.h"
#include "platform/peertube/peertube_sign_in_provider.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr qint64 progressStep = qint64(1) << 20;

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption instanceOption(u"instance"_qs, u"The instance's origin."_qs, u"url"_qs);
    const QCommandLineOption appDataOption(u"app-data"_qs, u"Folder of the upload journal."_qs, u"folder"_qs);
    const QCommandLineOption userOption(u"user"_qs, u"Who signs in."_qs, u"name"_qs, u"admin"_qs);
    const QCommandLineOption playlistOption(u"playlist"_qs, u"Playlist the files go to."_qs, u"id"_qs);
    const QCommandLineOption parallelOption(u"parallel"_qs, u"Uploads sent at once."_qs, u"n"_qs);
    parser.addOptions({instanceOption, appDataOption, userOption, playlistOption, parallelOption});
    parser.addPositionalArgument(u"file"_qs, u"The videos to send; none sends what the journal holds."_qs,
                                 u"[file...]"_qs);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    const int parallel = parser.value(parallelOption).toInt();
    if (!parser.isSet(instanceOption) || !parser.isSet(appDataOption) || files.isEmpty() == parser.isSet(playlistOption)
        || (parser.isSet(parallelOption) && parallel < 1)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    const QString password = QTextStream(stdin).readLine();

    auto session = std::make_shared<PeerTubeSession>(QUrl(parser.value(instanceOption)));
    PeerTubeSettings settings;
    settings.instance = session->instance();
    PeerTubeCatalog catalog(
            session, settings, [] { return std::make_unique<FfmpegVideoProbe>(); },
            PeerTubeUploadJournal::filePathIn(parser.value(appDataOption)));
    if (parser.isSet(parallelOption))
        catalog.setParallelUploads(parallel);
    PeerTubeSignInProvider provider(session);

    int left = 0;
    bool allDone = true;
    auto follow = [&](UploadJob *job) {
        ++left;
        auto shown = std::make_shared<qint64>(-progressStep);
        QObject::connect(job, &UploadJob::changed, &app, [job, shown] {
            if (job->isOver() || (job->bytesDone() - *shown < progressStep && job->bytesDone() != job->bytesTotal()))
                return;
            *shown = job->bytesDone();
            say(u"PROGRESS %1 %2 %3"_qs.arg(job->bytesDone()).arg(job->bytesTotal()).arg(job->file()));
        });
        const auto ended = [&, job] {
            const bool done = job->state() == UploadJob::Done;
            allDone = allDone && done;
            say(done ? u"DONE"_qs : u"FAILED %1"_qs.arg(job->reason()));
            if (--left == 0)
                app.exit(allDone ? 0 : 1);
        };
        // A job refused before it was queued (an empty file, one changed
        // since the journal named it) is over already.
        if (job->isOver())
            QMetaObject::invokeMethod(&app, ended, Qt::QueuedConnection);
        else
            QObject::connect(job, &UploadJob::finished, &app, ended);
    };
    // Jobs the journal held are queued already; they start once signed in.
    QAbstractItemModel *uploads = catalog.uploads();
    for (int row = 0; row < uploads->rowCount(); ++row)
        follow(uploads->data(uploads->index(row, 0), UploadListModel::JobRole).value<UploadJob *>());

    SignInReply *reply = provider.signIn(parser.value(userOption), password);
    QObject::connect(reply, &SignInReply::finished, &app, [&, reply] {
        if (reply->outcome() != SignInReply::Accepted) {
            say(u"FAILED sign-in: %1"_qs.arg(reply->reason()));
            app.exit(1);
            return;
        }
        say(u"SIGNED IN"_qs);
        for (const QString &file : files)
            follow(catalog.sendVideo(parser.value(playlistOption).toLongLong(), file));
        if (left == 0) {
            say(u"NOTHING TO SEND"_qs);
            app.exit(0);
        }
    });
    return app.exec();
}
