// Starts the real app as a signed-in administrator (a throw-away user's
// files, an account made for the tour and its session token stored) and
// walks it through every screen, saving one PNG per stop into the folder
// given as the only argument. It ends by leaving the app through the exit
// question. Run it under a display server (scripts/screenshots uses Xvfb).
//
// With --peertube INSTANCE it runs on a PeerTube instance instead of a local
// catalog: the instance must have the account "admin" with the tour's
// password, and the tour fills it the same way. Screens only the embedded
// sign-in provider has are left out.
//
// With --idle SCREEN SECONDS it goes to one screen instead, leaves it alone
// and reports the CPU time and frames it cost (for scripts/bench). With
// --scale CATALOG it shows the catalog in that folder (instead of filling
// one of its own) and reports how long the Playlist tab and the first
// playlist's grid take to show their rows, and the memory in use with the
// Playlist tab shown; with --scroll CATALOG it scrolls the Playlist tab from
// end to end and reports its frames, with --scroll-grid CATALOG the first
// playlist's grid the same way; with --search CATALOG it times the
// Playlist tab's search, from the Return that applies the words to the first
// frame that shows the rows they find.

#include "app/application_settings.h"
#include "idle_measurement.h"
#include "platform/catalog/ffmpeg_video_probe.h"
#include "platform/catalog/local_catalog.h"
#include "platform/catalog/local_catalog_store.h"
#include "platform/host/host_services.h"
#include "platform/host/platform_services.h"
#include "platform/peertube/peertube_settings.h"
#include "platform/preferences/json_file_preferences_store.h"
#include "platform/signin/account_store.h"
#include "resident_memory.h"
#include "screenshot_tour.h"
#include "scroll_measurement.h"
#include "tour_catalog.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(QuorvellPlugin)

namespace {

const QString tourUser = QStringLiteral("admin");
const QString tourPassword = QStringLiteral("tour password");

QString fileUrl(const char *relativePath)
{
    return QUrl::fromLocalFile(QStringLiteral(QUORVELL_SOURCE_DIR "/") + QLatin1StringView(relativePath)).toString();
}

QString push(const QString &page, const QString &properties = u"{}"_qs)
{
    return u"navigator.pushPage('qrc:/qt/qml/Quorvell/qml/view/%1.qml', %2)"_qs.arg(page, properties);
}

// The navigator stands still on that page (pages are known by objectName).
TourCondition shows(const QString &page)
{
    return Tour::holds(u"!navigator.busy && navigator.currentItem.objectName === '%1'"_qs.arg(page));
}

TourCondition sized(int width, int height)
{
    return Tour::holds(u"width === %1 && height === %2"_qs.arg(width).arg(height));
}

// JavaScript about the page on top of the navigator.
TourCondition topPage(const QString &script)
{
    return Tour::holds(u"(function (page) { return %1; })(navigator.currentItem)"_qs.arg(script));
}

// What the tour's steps depend on in the catalog and sign-in service it runs on.
struct TourSetup {
    qint64 playlistId = 0;   // a playlist that holds one video
    QString unsendableVideo; // a file the catalog refuses to send
    QString longVideo;       // a video large enough to be seen on its way
    bool embeddedSignIn = true;
};

QList<TourStep> tourSteps(const TourSetup &setup)
{
    const qint64 playlistId = setup.playlistId;
    using namespace Tour;
    const TourCondition splash = shows(u"splash"_qs);
    const auto onTab = [](int index) {
        return allOf({shows(u"shell"_qs), topPage(u"page.shownIndex === %1"_qs.arg(index))});
    };
    // A long press holds until its question is fully open, then lets go.
    const TourCondition questionOpen = inOpenPopup(u"confirmAction"_qs);
    const TourCondition questionGone = gone(u"confirmAction"_qs);
    QList<TourStep> steps {
            {u"01-splash-1280x800.png"_qs, {}, allOf({splash, sized(1280, 800)})},
            {u"02-splash-480x800.png"_qs, resize(480, 800), allOf({splash, sized(480, 800)})},
            // After two seconds and the session check, the shell replaces the splash.
            {u"03-shell-home.png"_qs, resize(1280, 800), allOf({onTab(0), sized(1280, 800)})},
            {u"04-dashboard-600x800.png"_qs, resize(600, 800), allOf({onTab(0), sized(600, 800)})},
            {u"05-dashboard-latest-video.png"_qs, resize(1280, 800), allOf({onTab(0), sized(1280, 800)})},
            {u"06-shell-playlists.png"_qs, click(u"playlistTab"_qs), onTab(1)},
            {{}, press(u"playlistRow"_qs), questionOpen},
            {u"07-remove-playlist-question.png"_qs, release(u"playlistRow"_qs), questionOpen},
            {u"08-question-cancelled.png"_qs, click(u"dismissAction"_qs), allOf({questionGone, onTab(1)})},
            {u"09-create-playlist.png"_qs, click(u"addPlaylistButton"_qs), shows(u"createPlaylist"_qs)},
            // A picture as the picker would hand it over (the tour cannot work the host's dialog).
            {u"10-create-playlist-filled.png"_qs,
             all({type(u"titleField"_qs, u"Late show"_qs),
                  evaluate(u"navigator.currentItem.thumbnailFile = '%1'"_qs.arg(fileUrl("assets/app_logo.png")))}),
             allOf({topPage(u"page.titleController.text === 'Late show'"_qs),
                    propertyIs(u"thumbnail"_qs, "status", 1 /* Image.Ready */)})},
            {u"11-playlist-created.png"_qs, click(u"createButton"_qs),
             allOf({onTab(1), propertyIs(u"noticeBar"_qs, "visible", true)})},
            // Found by part of a word, whatever its case; then its menu, and
            // the Edit screen it opens, left without saving.
            {u"11b-playlist-search.png"_qs, all({click(u"searchButton"_qs), type(u"searchField"_qs, u"LATE"_qs)}),
             allOf({onTab(1), propertyIs(u"playlistList"_qs, "count", 1)})},
            {u"11c-playlist-row-menu.png"_qs, click(u"playlistRow"_qs, Qt::RightButton), inOpenPopup(u"editItem"_qs)},
            {u"11d-edit-playlist.png"_qs, click(u"editItem"_qs),
             allOf({shows(u"createPlaylist"_qs),
                    topPage(u"page.editing && page.titleController.text === 'Late show'"_qs),
                    propertyIs(u"thumbnail"_qs, "status", 1 /* Image.Ready */),
                    // Until it has faded, the menu takes Escape to close itself.
                    gone(u"editItem"_qs)})},
            {{}, key(Qt::Key_Escape), onTab(1)},
            {{}, click(u"searchButton"_qs), allOf({onTab(1), gone(u"searchField"_qs)})},
            {u"12-playlist-details.png"_qs,
             evaluate(push(u"DetailsPlaylist"_qs, u"{ playlistId: %1, title: 'Evening news' }"_qs.arg(playlistId))),
             allOf({shows(u"playlistDetails"_qs), topPage(u"page.videos.count === 1"_qs)})},
            {{}, press(u"videoCell"_qs), questionOpen},
            {u"13-remove-video-question.png"_qs, release(u"videoCell"_qs), questionOpen},
            {u"14-question-cancelled.png"_qs, click(u"dismissAction"_qs),
             allOf({questionGone, shows(u"playlistDetails"_qs)})},
            {u"15-details-failed-upload.png"_qs,
             evaluate(u"navigator.currentItem.catalog.sendVideo(%1, '%2')"_qs.arg(playlistId)
                              .arg(QUrl::fromLocalFile(setup.unsendableVideo).toString())),
             propertyIs(u"uploadProblem"_qs, "visible", true)},
            {{}, click(u"dismissUpload"_qs), gone(u"dismissUpload"_qs)},
            // Taken as soon as the preview is made, while its player still loads.
            {u"16-preview-loading.png"_qs,
             evaluate(push(u"SelectedVideo"_qs,
                           u"{ file: '%1', playlistId: %2 }"_qs.arg(fileUrl("tests/fixtures/media/clip-320x180.webm"))
                                   .arg(playlistId))),
             topPage(u"page.objectName === 'preview' && page.isLoading"_qs)},
            {u"17-preview-playing.png"_qs, {}, allOf({shows(u"preview"_qs), topPage(u"page.canSend"_qs)})},
            {u"18-preview-full-screen.png"_qs, click(u"fullScreenToggle"_qs), topPage(u"page.isFullScreen"_qs)},
            {u"19-preview-back-from-full-screen.png"_qs, click(u"fullScreenToggle"_qs),
             topPage(u"!page.isFullScreen"_qs)},
            {u"20-video-sent.png"_qs, click(u"sendButton"_qs),
             allOf({shows(u"playlistDetails"_qs), topPage(u"page.videos.count === 2"_qs)})},
            // The video just sent (the newer entry, at the end) moved to the front.
            {u"20b-details-reordered.png"_qs,
             evaluate(u"navigator.currentItem.move(navigator.currentItem.videos.get(1).id, 'the sent video', 0)"_qs),
             topPage(u"page.videos.count === 2 && page.videos.get(0).id > page.videos.get(1).id"_qs)},
            {u"20c-details-480x800.png"_qs, resize(480, 800), allOf({shows(u"playlistDetails"_qs), sized(480, 800)})},
            {{}, resize(1280, 800), sized(1280, 800)},
            // Both cards chosen, and the one question about them; Escape
            // closes it, and the next lets the cards go.
            {u"20d-details-selected.png"_qs, key(Qt::Key_A, Qt::ControlModifier),
             allOf({shows(u"playlistDetails"_qs),
                    topPage(u"page.selecting && page.header.title === '2 selected'"_qs)})},
            {u"20e-remove-videos-question.png"_qs, key(Qt::Key_Delete),
             allOf({questionOpen,
                    propertyIs(u"alertMessage"_qs, "text",
                               u"Are you sure you want to remove 2 videos from playlist?"_qs)})},
            {{}, click(u"dismissAction"_qs), allOf({questionGone, topPage(u"page.selecting"_qs)})},
            {{}, key(Qt::Key_Escape), allOf({shows(u"playlistDetails"_qs), topPage(u"!page.selecting"_qs)})},
            // Every upload in one panel: one refused, those done before, and
            // three under way; then those are cancelled.
            {{},
             evaluate(u"navigator.currentItem.catalog.sendVideo(%1, '%2')"_qs.arg(playlistId)
                              .arg(QUrl::fromLocalFile(setup.unsendableVideo).toString())),
             topPage(u"page.uploads.failed === 1 && page.uploads.underWay === 0"_qs)},
            {u"20f-uploads-panel.png"_qs,
             all({evaluate(u"for (let i = 0; i < 3; ++i) navigator.currentItem.catalog.sendVideo(%1, '%2')"_qs
                                   .arg(playlistId)
                                   .arg(QUrl::fromLocalFile(setup.longVideo).toString())),
                  click(u"uploadsButton"_qs)}),
             allOf({inOpenPopup(u"panelTitle"_qs),
                    // Waiting ones show where a catalog sends one at a time.
                    topPage(u"page.uploads.running >= 1 && page.uploads.underWay === 3"_qs)})},
            {{}, clickEvery(u"cancelUpload"_qs), topPage(u"page.uploads.underWay === 0"_qs)},
            {{}, click(u"closePanel"_qs), gone(u"panelTitle"_qs)},
            {u"21-login.png"_qs, evaluate(push(u"auth/EmailLogin"_qs)), shows(u"login"_qs)},
            {u"22-login-messages.png"_qs, click(u"loginButton"_qs),
             propertyIs(u"emailField"_qs, "errorText", u"username/email is required"_qs)},
            {u"23-login-password-shown.png"_qs,
             all({type(u"emailField"_qs, tourUser), type(u"passwordField"_qs, u"secret"_qs),
                  click(u"visibilityToggle"_qs)}),
             allOf({topPage(u"page.passwordController.text === 'secret'"_qs),
                    propertyIs(u"passwordField"_qs, "obscured", false)})},
            // Seen at once: the embedded provider answers only later.
            {u"24-login-pending.png"_qs, click(u"loginButton"_qs), topPage(u"page.signingIn"_qs)},
            {u"25-login-refused.png"_qs,
             {},
             topPage(u"!page.signingIn && page.signInProblem === 'Incorrect username/email or password'"_qs)},
    };
    if (setup.embeddedSignIn) {
        steps += {
                // The tour's account exists, so the login screen does not offer
                // the first administrator: the screen is opened by hand, and the
                // provider refuses to make a second one.
                {u"26-first-administrator.png"_qs, evaluate(push(u"auth/CreateFirstAdministrator"_qs)),
                 shows(u"createFirstAdministrator"_qs)},
                {u"27-first-administrator-messages.png"_qs,
                 all({type(u"userField"_qs, tourUser), click(u"createButton"_qs)}),
                 propertyIs(u"passwordField"_qs, "errorText", u"The password must have at least 8 characters."_qs)},
                {u"28-first-administrator-refused.png"_qs,
                 all({type(u"passwordField"_qs, tourPassword), type(u"repeatField"_qs, tourPassword),
                      click(u"createButton"_qs)}),
                 topPage(u"page.creationProblem === 'An administrator already exists; sign in instead.'"_qs)},
        };
    }
    steps += {
            // Back on the first shell: Playlist was its last tab, so the first
            // back action returns to Home and the second asks.
            {u"29-shell-again.png"_qs, evaluate(u"navigator.pop(null)"_qs), onTab(1)},
            {u"30-back-to-home.png"_qs, key(Qt::Key_Escape), onTab(0)},
            {u"31-exit-question.png"_qs, key(Qt::Key_Escape), inOpenPopup(u"exitTitle"_qs)},
            // "Yes" ends the app: nothing is pictured after it, the tour waits for the app to quit.
            {{}, click(u"confirmAction"_qs), {}, true},
    };
    return steps;
}

// The shell, standing still after the splash.
TourStep shellShown()
{
    return {{}, {}, shows(u"shell"_qs)};
}

// The Playlist tab, once it shows rows of its list.
TourStep playlistTab()
{
    using namespace Tour;
    return {{},
            click(u"playlistTab"_qs),
            allOf({shows(u"shell"_qs), topPage(u"page.shownIndex === 1"_qs),
                   within(u"playlistList"_qs, u"playlistRow"_qs)})};
}

// From the Playlist tab, the first playlist's grid, once it shows cards.
TourStep gridShown()
{
    using namespace Tour;
    return {{},
            click(u"playlistRow"_qs),
            allOf({topPage(u"page.objectName === 'playlistDetails'"_qs), within(u"grid"_qs, u"videoCell"_qs)})};
}

// The way to each screen the benchmark measures idle, from the shell.
std::optional<QList<TourStep>> idleSteps(const QString &screen)
{
    using namespace Tour;
    // Input that arrives while the navigator moves pages is dropped, so
    // every step waits for it to stand still; a measurement starts only
    // once the last page has settled.
    const QMap<QString, QList<TourStep>> ways {
            {u"login"_qs, {shellShown(), {{}, evaluate(push(u"auth/EmailLogin"_qs)), shows(u"login"_qs)}}},
            {u"dashboard"_qs, {shellShown()}},
            {u"playlists"_qs, {shellShown(), playlistTab()}},
            {u"details"_qs,
             {shellShown(), playlistTab(), {{}, click(u"playlistRow"_qs), shows(u"playlistDetails"_qs)}}},
            {u"create-playlist"_qs,
             {shellShown(), playlistTab(), {{}, click(u"addPlaylistButton"_qs), shows(u"createPlaylist"_qs)}}},
    };
    if (!ways.contains(screen))
        return std::nullopt;
    return ways.value(screen);
}

// The catalog at scale: the Playlist tab and the first playlist's grid,
// each timed from the tap to the first frame that shows its rows, and the
// memory in use once the Playlist tab has been shown a while.
QList<TourStep> scaleSteps(const std::shared_ptr<QJsonObject> &report)
{
    using namespace Tour;
    constexpr int settleMs = 3000;
    const auto settling = std::make_shared<QElapsedTimer>();
    const TourCondition always = [](QQmlEngine &, QQuickWindow &) { return true; };
    TourStep tab = playlistTab();
    tab.timedAs = u"playlistsShownMs"_qs;
    TourStep grid = gridShown();
    grid.timedAs = u"detailsShownMs"_qs;
    return {
            shellShown(),
            tab,
            {{},
             [settling](QQmlEngine &, QQuickWindow &) {
                 settling->start();
                 return true;
             },
             [settling](QQmlEngine &, QQuickWindow &) { return settling->elapsed() >= settleMs; }},
            {{},
             [report](QQmlEngine &, QQuickWindow &) {
                 const std::optional<double> kb = residentKbOf(QCoreApplication::applicationPid());
                 if (kb)
                     report->insert(u"residentKb"_qs, *kb);
                 return kb.has_value();
             },
             always},
            grid,
    };
}

// Words found in the titles of catalogs the benchmark seeds ("Playlist N"),
// large and small alike, by part of a word and in any case.
const QStringList searchWords {u"playlist 1"_qs, u"list 2"_qs, u"PLAYLIST 3"_qs, u"aylist 4"_qs};
constexpr int searchRounds = 8;

QString searchTimedAs(int index)
{
    return u"search%1Ms"_qs.arg(index);
}

bool holdsWords(const QString &title, const QString &words)
{
    for (const QString &word : words.split(u' ', Qt::SkipEmptyParts))
        if (!title.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

// Every playlist row shown holds each of the words (rows of the list before
// are still there until the new ones come).
TourCondition rowsHold(const QString &words)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        QQuickItem *list = Tour::findItem(window, u"playlistList"_qs);
        if (!list)
            return false;
        const QList<QQuickItem *> rows = Tour::findItems(list, u"playlistRow"_qs);
        for (const QQuickItem *row : rows) {
            if (!holdsWords(row->property("title").toString(), words))
                return false;
        }
        return !rows.isEmpty();
    };
}

// The Playlist tab's list holds a playlist without the words again: the
// search closed, the whole list is back. Read from the list's model, since
// rows the view keeps for reuse still show what they showed.
TourCondition wholeListBack(const QString &words)
{
    return [=](QQmlEngine &, QQuickWindow &window) {
        QQuickItem *list = Tour::findItem(window, u"playlistList"_qs);
        const auto *model = list ? list->property("model").value<QAbstractItemModel *>() : nullptr;
        if (!model)
            return false;
        const int title = model->roleNames().key(QByteArrayLiteral("title"), -1);
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!holdsWords(model->index(row, 0).data(title).toString(), words))
                return true;
        }
        return false;
    };
}

// The search opened, the words typed (the field waits a moment before it
// applies them), Return timed, and the search closed again, for each of
// searchWords, searchRounds times. Each search begins once the whole list
// is back, as it is for anyone who types the next words: the tour's own
// keys come within a millisecond, and the next search would otherwise be
// timed waiting for the list that closing the last one reads.
QList<TourStep> searchSteps()
{
    using namespace Tour;
    QList<TourStep> steps {shellShown(), playlistTab()};
    for (int i = 0; i < searchRounds * searchWords.size(); ++i) {
        const QString words = searchWords.at(i % searchWords.size());
        steps += {
                {{}, click(u"searchButton"_qs), propertyIs(u"searchField"_qs, "activeFocus", true)},
                {{},
                 [words](QQmlEngine &, QQuickWindow &window) {
                     for (const QChar c : words)
                         QTest::keyClick(&window, c.toLatin1());
                     return true;
                 },
                 propertyIs(u"searchField"_qs, "text", words)},
                {{}, key(Qt::Key_Return), rowsHold(words), false, searchTimedAs(i)},
                {{}, click(u"searchButton"_qs), allOf({gone(u"searchField"_qs), wholeListBack(words)})},
        };
    }
    return steps;
}

// How many playlists the catalog in folder holds; 0 when it cannot be read.
qint64 playlistCount(const QString &folder)
{
    LocalCatalogStore store(folder);
    QList<LocalCatalogStore::Playlist> none;
    qint64 total = 0;
    return store.open().ok() && store.playlists(0, 0, &none, &total).ok() ? total : 0;
}

// How many videos the catalog's first playlist, as the Playlist tab lists
// them, holds; 0 when it cannot be read.
qint64 firstPlaylistVideoCount(const QString &folder)
{
    LocalCatalogStore store(folder);
    QList<LocalCatalogStore::Playlist> first;
    qint64 total = 0;
    return store.open().ok() && store.playlists(0, 1, &first, &total).ok() && !first.isEmpty()
            ? first.constFirst().videoCount
            : 0;
}

// Signs the tour's account in through the sign-in service the app will use
// and stores the session as the app expects.
bool provisionSession(SignInService &signIn, const QString &preferencesFile)
{
    SignInReply *reply = signIn.signIn(tourUser, tourPassword);
    SignInReply::Outcome outcome = SignInReply::Pending;
    QString token;
    QString reason = u"no answer"_qs;
    // The reply may go once it has answered: its answer is copied as it comes.
    QObject::connect(reply, &SignInReply::finished, reply, [&] {
        outcome = reply->outcome();
        token = reply->token();
        reason = reply->reason();
    });
    QSignalSpy(reply, &SignInReply::finished).wait(60000);
    if (outcome != SignInReply::Accepted) {
        qCritical("Cannot sign the tour's account in: %s", qUtf8Printable(reason));
        return false;
    }
    QFile file(preferencesFile);
    const QJsonObject preferences {{JsonFilePreferencesStore::keyPrefix + u"token"_qs, token}};
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(preferences).toJson()) > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    ApplicationSettings::applyIdentity();
    QGuiApplication app(argc, argv);
    ApplicationSettings::applyLookAndLocale();

    QStringList args = QCoreApplication::arguments().mid(1);
    QUrl peerTube;
    if (args.size() >= 2 && args.first() == u"--peertube"_qs) {
        peerTube = QUrl(args.at(1));
        args.remove(0, 2);
    }
    enum class Mode { Pictures, Idle, Scale, Scroll, ScrollGrid, Search };
    Mode mode = Mode::Pictures;
    QString idleScreen;
    int idleSeconds = 0;
    if (args.size() == 3 && args.first() == u"--idle"_qs && idleSteps(args.at(1))) {
        mode = Mode::Idle;
        idleScreen = args.at(1);
        idleSeconds = args.at(2).toInt();
    } else if (args.size() == 2 && args.first() == u"--scale"_qs) {
        mode = Mode::Scale;
    } else if (args.size() == 2 && args.first() == u"--scroll"_qs) {
        mode = Mode::Scroll;
    } else if (args.size() == 2 && args.first() == u"--scroll-grid"_qs) {
        mode = Mode::ScrollGrid;
    } else if (args.size() == 2 && args.first() == u"--search"_qs) {
        mode = Mode::Search;
    }
    const bool givenCatalog = mode != Mode::Pictures && mode != Mode::Idle;
    const bool usage = (mode == Mode::Pictures && (args.size() != 1 || args.first().startsWith(u"--"_qs)))
            || (mode == Mode::Idle && idleSeconds <= 0)
            || (!peerTube.isEmpty() && (!peerTube.isValid() || givenCatalog));
    if (usage) {
        qCritical("usage: quorvell-tour [--peertube INSTANCE] OUTPUT_FOLDER\n"
                  "       quorvell-tour [--peertube INSTANCE] --idle "
                  "login|dashboard|playlists|details|create-playlist SECONDS\n"
                  "       quorvell-tour --scale|--scroll|--scroll-grid|--search CATALOG_FOLDER");
        return 2;
    }
    const QDir outDir(mode == Mode::Pictures ? args.first() : QDir::tempPath());
    if (!QDir().mkpath(outDir.path())) {
        qCritical("Cannot create %s", qUtf8Printable(outDir.path()));
        return 1;
    }

    // The host's services, with the folders of a throw-away user.
    QStandardPaths::setTestModeEnabled(true);
    PlatformServices &services = PlatformServices::instance();
    registerHostServices(services);
    QTemporaryDir data;
    // A catalog given, or else one of the tour's own.
    const QString catalogFolder = givenCatalog ? args.at(1) : data.filePath(u"catalog"_qs);
    if (givenCatalog && !QFileInfo(QDir(catalogFolder).filePath(u"catalog.sqlite"_qs)).isFile()) {
        qCritical("No catalog in %s", qUtf8Printable(catalogFolder));
        return 1;
    }
    TourSetup setup;
    // The reader linked in, as the tour runs where the app's module is not.
    const VideoProbeFactory videoProbes = [] { return std::make_unique<FfmpegVideoProbe>(); };
    if (peerTube.isEmpty()) {
        services.registerCatalog(std::make_unique<LocalCatalog>(catalogFolder, videoProbes));
        // An account for the tour; it may exist from an earlier tour.
        AccountStore(AccountStore::defaultFilePath()).add(tourUser, tourPassword);
    } else {
        PeerTubeSettings settings;
        settings.instance = peerTube;
        registerPeerTubeServices(services, settings, data.filePath(u"peertube-uploads.json"_qs), videoProbes);
        setup.embeddedSignIn = false;
    }
    // Either catalog refuses a file the player cannot open before sending it.
    setup.unsendableVideo = QStringLiteral(QUORVELL_SOURCE_DIR "/tests/fixtures/media/not-a-video.mp4");
    // A clip that plays, padded after its end (sparse, so it costs no disk).
    setup.longVideo = data.filePath(u"long-clip.webm"_qs);
    if (QFile long_(setup.longVideo);
        !QFile::copy(QStringLiteral(QUORVELL_SOURCE_DIR "/tests/fixtures/media/clip-320x180.webm"), setup.longVideo)
        || !long_.resize(qint64(256) << 20)) {
        qCritical("Cannot write %s", qUtf8Printable(setup.longVideo));
        return 1;
    }
    const QString preferencesFile = data.filePath(u"preferences.json"_qs);
    if (!services.signIn() || !provisionSession(*services.signIn(), preferencesFile))
        return 1;
    if (!givenCatalog) {
        // Content to show on every screen.
        setup.playlistId = seedTourCatalog(*services.catalog(), QStringLiteral(QUORVELL_SOURCE_DIR));
        if (setup.playlistId == 0)
            return 1;
    }
    const auto scaleReport = std::make_shared<QJsonObject>();
    QList<TourStep> steps;
    switch (mode) {
    case Mode::Pictures:
        steps = tourSteps(setup);
        break;
    case Mode::Idle:
        steps = *idleSteps(idleScreen);
        break;
    case Mode::Scale:
        steps = scaleSteps(scaleReport);
        break;
    case Mode::Scroll:
        steps = {shellShown(), playlistTab()};
        break;
    case Mode::ScrollGrid:
        steps = {shellShown(), playlistTab(), gridShown()};
        break;
    case Mode::Search:
        steps = searchSteps();
        break;
    }
    services.registerPreferences(std::make_unique<JsonFilePreferencesStore>(preferencesFile));

    QQmlApplicationEngine engine;
    ApplicationSettings::prepareEngine(engine);
    std::unique_ptr<ScreenshotTour> tour;
    std::unique_ptr<IdleMeasurement> measurement;
    std::unique_ptr<ScrollMeasurement> scroll;
    QObject::connect(
            services.preferences(), &PreferencesStore::loadedChanged, &engine,
            [&] {
                engine.load(ApplicationSettings::rootViewUrl());
                auto *window = engine.rootObjects().isEmpty()
                        ? nullptr
                        : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
                if (!window) {
                    QCoreApplication::exit(1);
                    return;
                }
                tour = std::make_unique<ScreenshotTour>(engine, *window, steps, outDir);
                QObject::connect(tour.get(), &ScreenshotTour::finished, &app, [&, window](bool ok) {
                    if (mode == Mode::Pictures || !ok) {
                        QCoreApplication::exit(ok ? 0 : 1);
                        return;
                    }
                    if (mode == Mode::Search) {
                        QJsonArray times;
                        for (int i = 0; tour->timings().contains(searchTimedAs(i)); ++i)
                            times.append(tour->timings().value(searchTimedAs(i)));
                        const QJsonObject report {{u"searchShownMs"_qs, times},
                                                  {u"searches"_qs, QJsonArray::fromStringList(searchWords)}};
                        std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).append('\n').constData(),
                                   stdout);
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                        return;
                    }
                    if (mode == Mode::Scale) {
                        QJsonObject report = tour->timings();
                        for (auto it = scaleReport->begin(); it != scaleReport->end(); ++it)
                            report.insert(it.key(), it.value());
                        std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).append('\n').constData(),
                                   stdout);
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                        return;
                    }
                    // Left alone the way a person leaves a screen: what the way
                    // there set off (a ripple, a picture that fails to load)
                    // ends before the measurement begins.
                    constexpr int settleMs = 1000;
                    const auto done = [](bool measured) { QCoreApplication::exit(measured ? 0 : 1); };
                    if (mode == Mode::Scroll || mode == Mode::ScrollGrid) {
                        const bool grid = mode == Mode::ScrollGrid;
                        QQuickItem *view = Tour::findItem(*window, grid ? u"grid"_qs : u"playlistList"_qs);
                        if (!view) {
                            QCoreApplication::exit(1);
                            return;
                        }
                        const qint64 entries =
                                grid ? firstPlaylistVideoCount(catalogFolder) : playlistCount(catalogFolder);
                        scroll = std::make_unique<ScrollMeasurement>(*window, *view, entries);
                        QObject::connect(scroll.get(), &ScrollMeasurement::finished, &app, done);
                        QTimer::singleShot(settleMs, scroll.get(), &ScrollMeasurement::start);
                        return;
                    }
                    measurement = std::make_unique<IdleMeasurement>(*window, idleScreen, idleSeconds);
                    QObject::connect(measurement.get(), &IdleMeasurement::finished, &app, done);
                    QTimer::singleShot(settleMs, measurement.get(), &IdleMeasurement::start);
                });
                tour->start();
            },
            Qt::SingleShotConnection);
    services.preferences()->open();
    const int result = app.exec();
    if (mode != Mode::Pictures)
        return result;
    if (tour && tour->awaitsQuit() && result == 0) {
        qInfo("The app quit after the exit question was answered.");
        return 0;
    }
    qCritical("The tour failed, or the app quit before the exit question was answered.");
    return result == 0 ? 1 : result;
}
