// Sends one video to a PeerTube instance the way the app does, in a process
// of its own that a test can kill: the real sign-in provider and session,
// and the real PeerTubeCatalog with its upload journal in the app-data
// folder given, reading the video with FFmpeg as the app does. Run
// again with no file, it sends what the journal holds.
//
//   peertube-send --instance URL --app-data DIR [--user NAME] [--playlist ID FILE]
//
// The password is one line on standard input. Prints "SIGNED IN", then
// "PROGRESS DONE TOTAL" as bytes go out (at least a MiB apart), then "DONE"
// or "FAILED reason" for each job; exits 0 when every job is done.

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
    const QCommandLineOption playlistOption(u"playlist"_qs, u"Playlist the file goes to."_qs, u"id"_qs);
    parser.addOptions({instanceOption, appDataOption, userOption, playlistOption});
    parser.addPositionalArgument(u"file"_qs, u"The video to send; none sends what the journal holds."_qs);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (!parser.isSet(instanceOption) || !parser.isSet(appDataOption) || files.size() > 1
        || files.isEmpty() == parser.isSet(playlistOption)) {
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
            say(u"PROGRESS %1 %2"_qs.arg(job->bytesDone()).arg(job->bytesTotal()));
        });
        QObject::connect(job, &UploadJob::finished, &app, [&, job] {
            const bool done = job->state() == UploadJob::Done;
            allDone = allDone && done;
            say(done ? u"DONE"_qs : u"FAILED %1"_qs.arg(job->reason()));
            if (--left == 0)
                app.exit(allDone ? 0 : 1);
        });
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
        if (!files.isEmpty())
            follow(catalog.sendVideo(parser.value(playlistOption).toLongLong(), files.first()));
        if (left == 0) {
            say(u"NOTHING TO SEND"_qs);
            app.exit(0);
        }
    });
    return app.exec();
}
