// quorvell-catalog: scripts the local catalog that the app shows (its
// playlists and videos), for bulk work. One line per item, tab-separated,
// the id first; --json for scripts that would rather parse JSON.

#include "app/application_settings.h"
#include "platform/catalog/ffmpeg_video_probe.h"
#include "platform/catalog/local_catalog_store.h"
#include "platform/signin/terminal_password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <iostream>
#include <optional>

namespace {

// Turns a command line into one operation on a LocalCatalogStore and reports the outcome through
// the exit code. main() strips the options, checks the command and its argument count, opens the
// store, parses ids and then runs a single command branch, so later steps rely on the checks of
// earlier ones. Results go to standard output as lines or JSON, while errors and the progress bar
// go to standard error, which keeps piped output parseable. Both listings share printAll(), and a
// store result that is not ok becomes a message and Failure through failure().
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// Goes to standard output when asked for with --help and to standard error after a misuse. The
// commands and argument counts here have to agree with the arity table in main(), which is what is
// enforced.
const char usage[] = "usage: quorvell-catalog [--catalog DIR] [--json] COMMAND [ARGUMENTS]\n"
                     "\n"
                     "  playlists [--search WORDS]    list the playlists, newest change first;\n"
                     "                                with --search only those whose title holds\n"
                     "                                every word (ignoring case and accents)\n"
                     "  create TITLE [--thumbnail FILE]\n"
                     "                                make a playlist; prints its id\n"
                     "  rename PLAYLIST TITLE         give a playlist a new title\n"
                     "  set-thumbnail PLAYLIST FILE   give a playlist a new thumbnail\n"
                     "  remove-playlist ID...         remove playlists and their videos\n"
                     "  videos PLAYLIST               list a playlist's videos\n"
                     "  add PLAYLIST FILE...          add videos; prints one entry id per file\n"
                     "  remove-video PLAYLIST ENTRY...\n"
                     "                                remove videos from a playlist\n"
                     "  move PLAYLIST ENTRY POSITION  put a video at POSITION of its playlist (1 = first)\n"
                     "  check                         check the catalog; exit code 0 when all is well\n"
                     "\n"
                     "The catalog is the app's own unless --catalog names another folder.\n"
                     "A removal of several is all or nothing: when one is not there, none goes.\n"
                     "Exit codes: 0 done, 1 refused or failed (the reason on standard error), 2 usage.\n";

void printError(const QString &message)
{
    std::cerr << "quorvell-catalog: " << message.toStdString() << std::endl;
}

void printLine(const QStringList &fields)
{
    // Each field is copied in the loop because replace() edits in place. Every tab, line feed and
    // carriage return becomes one space, so a title "a\tb" prints as "a b" and the column count
    // stays fixed.
    QStringList clean;
    // A tab or line break inside a title would break the one-line format.
    for (QString field : fields)
        clean.append(field.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' '));
    std::cout << clean.join(u'\t').toStdString() << '\n';
}

void printJson(const QJsonValue &value)
{
    // A QJsonDocument holds an array or an object at its top, so a value that is neither would
    // print as an empty object.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    std::cout << document.toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

// Returns the exit code as well, so that a caller can report and leave in one statement.
int failure(const LocalCatalogStore::Result &result)
{
    printError(result.message);
    return Failure;
}

// Accepts the whole text or nothing: "12" passes, while "12x", "0", "-3" and a number too large
// for qint64 are refused. *id is written even on refusal, so callers must look at the returned
// value first. main() also uses it for the position of a move.
bool parseId(const QString &text, qint64 *id)
{
    bool ok = false;
    *id = text.toLongLong(&ok);
    return ok && *id > 0;
}

// A bar on standard error while a file is copied, on a terminal only.
class ProgressBar {
public:
    explicit ProgressBar(const QString &name) : m_name(QFileInfo(name).fileName()), m_shown(standardErrorIsTerminal())
    {
    }
    // Ends the bar's line, but only if one was drawn, so that the next message does not start
    // behind it.
    ~ProgressBar()
    {
        if (m_drawn)
            std::cerr << std::endl;
    }
    bool operator()(qint64 done, qint64 total)
    {
        // Besides hiding the bar off a terminal, this keeps a total of zero out of the division
        // below.
        if (!m_shown || total <= 0)
            return true;
        const int percent = int(done * 100 / total);
        // Redraws only when the whole percentage changes, however often the copy reports.
        if (percent == m_percent)
            return true;
        m_percent = percent;
        m_drawn = true;
        // Scales the percentage to 30 cells, rounding down: 1 of 3 bytes gives 33 percent, hence 9
        // marks and 21 dots.
        const int filled = percent * 30 / 100;
        // The carriage return goes back to the start of the line, so each drawing overwrites the
        // one before.
        std::cerr << '\r' << m_name.left(30).toStdString() << " [" << std::string(filled, '#')
                  << std::string(30 - filled, '.') << "] " << percent << '%' << std::flush;
        return true;
    }

private:
    QString m_name;
    bool m_shown;
    bool m_drawn = false;
    // Starts at a value no real percentage has, so that 0 percent is drawn too.
    int m_percent = -1;
};

// Prints every item that list (take) hands over, a page at a time, as a
// line (fields) or, with json, all of them as one array.
template<typename Item, typename List, typename Fields, typename Object>
int printAll(List list, Fields fields, Object object, bool json)
{
    QJsonArray all;
    // Lines are printed while pages arrive, so a read that fails midway leaves the earlier lines
    // on standard output. With json nothing is printed until the whole read has succeeded. A
    // script must therefore check the exit code before it relies on a list of lines.
    const auto result = list([&](const QList<Item> &page) {
        for (const Item &item : page)
            json ? all.append(object(item)) : printLine(fields(item));
    });
    if (!result.ok())
        return failure(result);
    if (json)
        printJson(all);
    return Success;
}

// The page size both listings ask the store for. It does not bound the memory of JSON output,
// which gathers all items first.
constexpr int linesPerRead = 500;

int listPlaylists(LocalCatalogStore &store, const QString &search, bool json)
{
    using Playlist = LocalCatalogStore::Playlist;
    return printAll<Playlist>(
            [&store, &search](const LocalCatalogStore::PageTaker<Playlist> &take) {
                return store.eachPlaylist(linesPerRead, take, search);
            },
            [](const Playlist &p) {
                // Columns are id, title, number of videos and time of change; scripts depend on
                // this order. Times are converted to UTC so that the output does not vary with the
                // host's time zone. The thumbnail is in the JSON form only.
                return QStringList {QString::number(p.id), p.title, QString::number(p.videoCount),
                                    p.changed.toUTC().toString(Qt::ISODate)};
            },
            [](const Playlist &p) {
                return QJsonObject {{u"id"_qs, p.id},
                                    {u"title"_qs, p.title},
                                    {u"videos"_qs, p.videoCount},
                                    {u"changed"_qs, p.changed.toUTC().toString(Qt::ISODate)},
                                    {u"thumbnail"_qs, p.thumbnail}};
            },
            json);
}

int listVideos(LocalCatalogStore &store, qint64 playlist, bool json)
{
    using Entry = LocalCatalogStore::Entry;
    return printAll<Entry>(
            [&store, playlist](const LocalCatalogStore::PageTaker<Entry> &take) {
                return store.eachVideo(playlist, linesPerRead, take);
            },
            [](const Entry &e) {
                // Columns are id, title, duration in milliseconds and file. The time a video was
                // added is in the JSON form only.
                return QStringList {QString::number(e.id), e.title, QString::number(e.durationMs), e.file};
            },
            [](const Entry &e) {
                return QJsonObject {{u"id"_qs, e.id},
                                    {u"title"_qs, e.title},
                                    {u"durationMs"_qs, e.durationMs},
                                    {u"file"_qs, e.file},
                                    {u"added"_qs, e.added.toUTC().toString(Qt::ISODate)}};
            },
            json);
}

// Standard error is for this tool's own messages: the media back end's
// notes about render back ends and runtime folders are not for the person
// running a script. Our own categories and anything critical still show.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type < QtCriticalMsg && !QByteArray(context.category ? context.category : "").startsWith("quorvell"))
        return;
    std::cerr << qFormatLogMessage(type, context, message).toStdString() << std::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    // Installed before the application object exists, so messages logged while it is built pass
    // through the filter too.
    qInstallMessageHandler(quietMessages);
    ApplicationSettings::applyIdentity();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);

    QString folder = LocalCatalogStore::defaultFolder();
    bool json = false;
    QString thumbnail;
    // Optional so that --search with an empty value still counts as given, and is refused with any
    // command but playlists.
    std::optional<QString> search;
    // The index moves only past arguments that are kept, since removing an option brings the next
    // one to the same place. With "create --thumbnail a.png Title", two arguments go at index 1
    // and Title is looked at next. Options may thus stand anywhere, the last of a repeated one
    // wins, and args ends as the command and its own arguments.
    for (qsizetype i = 0; i < args.size();) {
        const QString option = args.at(i);
        if (option == u"--json") {
            json = true;
            args.removeAt(i);
        } else if ((option == u"--catalog" || option == u"--thumbnail") && i + 1 < args.size()) {
            (option == u"--catalog" ? folder : thumbnail) = args.at(i + 1);
            args.remove(i, 2);
        } else if (option == u"--search" && i + 1 < args.size()) {
            search = args.at(i + 1);
            args.remove(i, 2);
        } else if (option == u"--help" || option == u"-h" || option == u"help") {
            std::cout << usage;
            return Success;
        } else if (option.startsWith(u"--")) {
            printError(QStringLiteral("unknown option \"%1\".").arg(option));
            std::cerr << usage;
            return UsageError;
        } else {
            ++i;
        }
    }
    // value() gives an empty string when no arguments are left, which leads to the plain usage
    // text below.
    const QString command = args.value(0);
    // The least and most arguments, counting the command itself: "rename PLAYLIST TITLE" is 3.
    // These bounds are what make the later args.at() calls valid, so a command that reads another
    // argument needs its entry raised.
    static const QHash<QString, std::pair<int, int>> arity {
            {u"playlists"_qs, {1, 1}}, {u"create"_qs, {2, 2}},   {u"remove-playlist"_qs, {2, 100000}},
            {u"videos"_qs, {2, 2}},    {u"add"_qs, {3, 100000}}, {u"remove-video"_qs, {3, 100000}},
            {u"check"_qs, {1, 1}},     {u"rename"_qs, {3, 3}},   {u"set-thumbnail"_qs, {3, 3}},
            {u"move"_qs, {4, 4}},
    };
    if (!arity.contains(command)) {
        if (!command.isEmpty())
            printError(QStringLiteral("unknown command \"%1\".").arg(command));
        std::cerr << usage;
        return UsageError;
    }
    const auto [least, most] = arity.value(command);
    // Checked before the store is opened, so a call with wrong counts or misplaced options does
    // not touch the catalog.
    if (args.size() < least || args.size() > most || (!thumbnail.isEmpty() && command != u"create")
        || (search && command != u"playlists")) {
        std::cerr << usage;
        return UsageError;
    }
    if (folder.isEmpty()) {
        printError(QStringLiteral("this host has no per-user data folder; name one with --catalog."));
        return Failure;
    }

    // A relative --catalog is resolved against the working directory.
    LocalCatalogStore store(QDir(folder).absolutePath());
    if (const auto opened = store.open(); !opened.ok())
        return failure(opened);

    qint64 first = 0;
    qint64 second = 0;
    qint64 position = 0;
    const bool needsIds = command == u"remove-playlist" || command == u"videos" || command == u"add"
            || command == u"remove-video" || command == u"rename" || command == u"set-thumbnail" || command == u"move";
    const bool needsEntry = command == u"remove-video" || command == u"move";
    // What a removal names after the playlist (remove-video) or from the
    // start (remove-playlist), each once.
    QList<qint64> removed;
    // Drops repeats while removed keeps the order given: "remove-playlist 7 7 3" yields 7, 3. The
    // wording of a refusal depends on removed.size(), so an id repeated must count once.
    QSet<qint64> seen;
    const bool removal = command == u"remove-playlist" || command == u"remove-video";
    // The short circuit matters: playlists and check have no args.at(1), and for create it is a
    // title rather than an id.
    bool idsOk = !needsIds || (parseId(args.at(1), &first) && (!needsEntry || parseId(args.at(2), &second)));
    for (const QString &text : removal ? args.mid(command == u"remove-playlist" ? 1 : 2) : QStringList()) {
        qint64 id = 0;
        // Once one id is bad the rest are not parsed and 0 may enter removed, which does no harm
        // because the check after the loop returns before the list is used.
        idsOk = idsOk && parseId(text, &id);
        if (!seen.contains(id)) {
            seen.insert(id);
            removed.append(id);
        }
    }
    if (!idsOk) {
        printError(QStringLiteral("ids are positive whole numbers."));
        return UsageError;
    }
    if (command == u"move" && !parseId(args.at(3), &position)) {
        printError(QStringLiteral("a position is a whole number from 1."));
        return UsageError;
    }

    if (command == u"playlists")
        return listPlaylists(store, search.value_or(QString()), json);
    if (command == u"videos")
        return listVideos(store, first, json);
    if (command == u"create") {
        const auto result = store.createPlaylist(args.at(1), thumbnail);
        if (!result.ok())
            return failure(result);
        json ? printJson(QJsonObject {{u"id"_qs, result.id}}) : printLine({QString::number(result.id)});
        return Success;
    }
    if (command == u"rename" || command == u"set-thumbnail") {
        // Each command sets one part and passes std::nullopt for the other.
        const auto result = command == u"rename" ? store.updatePlaylist(first, args.at(2), std::nullopt)
                                                 : store.updatePlaylist(first, std::nullopt, args.at(2));
        return result.ok() ? Success : failure(result);
    }
    if (removal) {
        QList<qint64> missing;
        const auto result = command == u"remove-playlist" ? store.removePlaylists(removed, &missing)
                                                          : store.removeVideos(first, removed, &missing);
        // Only a refusal that names missing ids gets the wording below; a success, or any other
        // failure, ends here with the store's own message.
        if (result.status != LocalCatalogStore::Result::Refused || missing.isEmpty())
            return result.ok() ? Success : failure(result);
        QStringList named;
        for (qint64 id : std::as_const(missing))
            named.append(QString::number(id));
        // With entries 9 and 12 asked for and 12 missing from playlist 4, the message reads "no
        // such entry: playlist 4 has no entry 12; nothing was removed." For a single id the last
        // part is left out.
        const QString nothing = removed.size() > 1 ? QStringLiteral("; nothing was removed") : QString();
        // Entry ids are never given twice: a refused removal names an entry
        // that is gone (or never was), never another one.
        if (command == u"remove-video")
            printError(QStringLiteral("no such entry: playlist %1 has no entry %2%3.")
                               .arg(first)
                               .arg(named.join(u", "_qs), nothing));
        else if (removed.size() == 1)
            printError(result.message);
        else
            printError(QStringLiteral("no such playlist: %1%2.").arg(named.join(u", "_qs), nothing));
        return Failure;
    }
    if (command == u"move") {
        // People count positions from 1 and the store from 0, so POSITION 1 is passed as 0.
        const auto result = store.moveVideo(first, second, position - 1);
        return result.ok() ? Success : failure(result);
    }
    if (command == u"add") {
        FfmpegVideoProbe probe;
        // A file that fails does not stop the ones after it, but a single failure makes the exit
        // code 1.
        int exitCode = Success;
        QJsonArray added;
        for (const QString &file : args.mid(2)) {
            LocalCatalogStore::Result result;
            {
                // The inner block destroys the bar, ending its line, before the result is printed;
                // result is declared outside to outlive it.
                ProgressBar bar(file);
                // Passed by reference so that the drawn state stays in this one bar. A copy would
                // keep its own state and leave this destructor unaware that a line needs ending.
                result = store.addVideo(first, file, probe, std::ref(bar));
            }
            if (!result.ok()) {
                printError(result.message);
                exitCode = Failure;
                continue;
            }
            // Each id is paired with its file because failed files are skipped, so results cannot
            // be matched to arguments by position.
            if (json)
                added.append(QJsonObject {{u"file"_qs, file}, {u"id"_qs, result.id}});
            else
                printLine({QString::number(result.id), file});
            // Lets a script reading through a pipe see each id as soon as its file is added, not
            // when the buffer fills.
            std::cout << std::flush;
        }
        // Printed even when some or all files failed; the array is then shorter or empty.
        if (json)
            printJson(added);
        return exitCode;
    }
    // check
    QStringList problems;
    // The arity table admits no unknown command and the other branches have returned, so only
    // check gets here. A new command needs its branch above this point.
    const auto result = store.check(&problems);
    if (json) {
        // Printed whether or not the check passes, so a script gets the verdict and the problems
        // in one object.
        printJson(QJsonObject {{u"ok"_qs, result.ok()}, {u"problems"_qs, QJsonArray::fromStringList(problems)}});
    } else {
        for (const QString &problem : std::as_const(problems))
            std::cout << problem.toStdString() << '\n';
        if (result.ok())
            std::cout << "The catalog is in order.\n";
    }
    return result.ok() ? Success : Failure;
}
