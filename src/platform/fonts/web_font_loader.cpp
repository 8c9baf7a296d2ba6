/*
 * Brings the files of a typeface family into the application's font database, each from the first
 * source that has it: shipped asset, cached copy, then download. load() marks the file as loading
 * and reads local copies off the calling thread; without usable bytes it goes on to download(),
 * whose answer is checked and cached on a worker as well. Each path ends in install() or fail(),
 * which record the state and emit the signal. m_states, keyed by relative path, keeps a file from
 * being loaded twice.
 */
#include "platform/fonts/web_font_loader.h"

#include "platform/services/bounded_answer.h"
#include "platform/services/logging.h"
#include "platform/services/owned_continuation.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QNetworkReply>
#include <QResource>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Limits how long a transfer may go without any data moving, not how long the whole download
// takes.
constexpr int downloadTimeoutMs = 30'000;

// A font file's bytes, or why there are none.
struct FileBytes {
    QByteArray bytes;
    QString origin; // set when bytes were found
    // May be set together with bytes: the font is then usable, and only keeping it in the cache
    // failed.
    QString problem;
};

// Worker thread: the shipped asset, else a cached copy that still matches.
FileBytes readLocalCopy(const WebFontSources &sources, const FontFile &file)
{
    if (!sources.assetFolder.isEmpty()) {
        const QString path = QDir(sources.assetFolder).filePath(file.fileName());
        // Files stored uncompressed in the binary are used where they lie:
        // no copy, and only the parts the font engine reads are paged in.
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            return {QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size()),
                    QStringLiteral("asset"),
                    {}};
        QFile asset(path);
        if (asset.open(QIODevice::ReadOnly))
            return {asset.readAll(), QStringLiteral("asset"), {}};
    }
    if (!sources.cacheFolder.isEmpty()) {
        QFile cached(QDir(sources.cacheFolder).filePath(file.fileName()));
        if (cached.open(QIODevice::ReadOnly)) {
            // One byte more than expected is enough to show that a copy is too long, without
            // reading all of it: for a size of 1000, at most 1001 bytes are read.
            QByteArray bytes = cached.read(file.size + 1);
            const QString problem = mismatchOf(bytes, file);
            if (problem.isEmpty())
                return {std::move(bytes), QStringLiteral("cache"), {}};
            // Empty bytes with a problem make load() log the reason and then download the file
            // afresh.
            return {{}, {}, QStringLiteral("cached copy ignored (%1)").arg(problem)};
        }
    }
    // No copy and no problem: load() goes on to the download without a warning.
    return {};
}

// Worker thread: checks a download and keeps it in the cache when it matches.
FileBytes checkAndCache(QByteArray bytes, const QString &cacheFolder, const FontFile &file)
{
    const QString problem = mismatchOf(bytes, file);
    if (!problem.isEmpty())
        return {{}, {}, QStringLiteral("download rejected: %1").arg(problem)};
    FileBytes result {std::move(bytes), QStringLiteral("download"), {}};
    if (cacheFolder.isEmpty())
        return result;
    // Written to a temporary file and renamed, so a crash never leaves a
    // half-written copy behind.
    QSaveFile save(QDir(cacheFolder).filePath(file.fileName()));
    // The folder has to exist before open(), since QSaveFile puts its temporary file beside the
    // target. The target is replaced only by commit().
    if (!QDir().mkpath(cacheFolder) || !save.open(QIODevice::WriteOnly)
        || save.write(result.bytes) != result.bytes.size() || !save.commit()) {
        // The bytes stay in the result, so a full or read-only disk costs another download next
        // time but not the font now.
        result.problem = QStringLiteral("could not be cached in %1 (%2)")
                                 .arg(QDir::toNativeSeparators(cacheFolder), save.errorString());
    }
    return result;
}

} // namespace

WebFontLoader::WebFontLoader(const QString &family, WebFontSources sources, QObject *parent)
    : QObject(parent), m_family(family), m_sources(std::move(sources))
{
    // Refuses a redirect from HTTPS to plain HTTP, which the scheme test in download() cannot see
    // because it looks at the first address only.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network.setTransferTimeout(downloadTimeoutMs);
}

int WebFontLoader::loadedCount() const
{
    return int(std::count(m_states.cbegin(), m_states.cend(), State::Loaded));
}

void WebFontLoader::setSslConfiguration(const QSslConfiguration &configuration)
{
    m_ssl = configuration;
}

void WebFontLoader::loadFamily()
{
    for (const FontFile &file : std::as_const(m_sources.files))
        load(file);
}

void WebFontLoader::loadVariant(int weight, bool italic)
{
    QList<FontVariant> variants;
    for (const FontFile &file : std::as_const(m_sources.files))
        variants.append(file.variant);
    // The result is one of the listed variants, so the exact comparison below finds its file; with
    // no files the loop does nothing.
    const FontVariant nearest = nearestFontVariant(variants, weight, italic);
    for (const FontFile &file : std::as_const(m_sources.files)) {
        if (file.variant == nearest)
            load(file);
    }
}

// Answers for the exact variant only. When loadVariant() settled for a neighbouring weight, asking
// for the weight first wanted still gives false.
bool WebFontLoader::isLoaded(FontVariant variant) const
{
    for (const FontFile &file : m_sources.files) {
        if (file.variant == variant)
            return m_states.value(file.relativePath) == State::Loaded;
    }
    return false;
}

void WebFontLoader::load(const FontFile &file)
{
    State &state = m_states[file.relativePath];
    // A failed file passes this test, so a later call tries it again from the start.
    if (state == State::Loading || state == State::Loaded)
        return;
    state = State::Loading;
    // QtConcurrent::run() copies its arguments, so the worker reads its own sources and file and
    // not the loader's members.
    thenWhileAlive(this, QtConcurrent::run(&readLocalCopy, m_sources, file), [this, file](const FileBytes &local) {
        if (!local.problem.isEmpty())
            qCWarning(lcFonts, "%s: %s", qUtf8Printable(describe(file)), qUtf8Printable(local.problem));
        if (local.bytes.isEmpty())
            download(file);
        else
            install(file, local.bytes, local.origin);
    });
}

void WebFontLoader::download(const FontFile &file)
{
    const QUrl url = m_sources.downloadBase.resolved(QUrl(file.relativePath));
    // Tested after resolving, because a complete address in relativePath would replace the base,
    // scheme included.
    if (url.scheme() != u"https") {
        fail(file, QStringLiteral("refusing to download from %1: not HTTPS").arg(url.toDisplayString()));
        return;
    }
    QNetworkRequest request(url);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    QNetworkReply *reply = m_network.get(request);
    // Stop as soon as the body is longer than the published file.
    limitAnswerSize(reply, file.size);
    connect(reply, &QNetworkReply::finished, this, [this, reply, file] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer came, as when the connection fails; the error test
        // below reports that. Other statuses are caught first, so that the message carries the
        // number.
        if (status != 0 && status != 200) {
            fail(file, QStringLiteral("download failed: HTTP status %1").arg(status));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(file,
                 QStringLiteral("download failed: %1")
                         .arg(isCutForSize(reply) ? cutForSizeReason(reply) : reply->errorString()));
            return;
        }
        thenWhileAlive(this, QtConcurrent::run(&checkAndCache, readWholeAnswer(reply), m_sources.cacheFolder, file),
                       [this, file](const FileBytes &checked) {
                           // Empty bytes mean that the download did not match. Bytes that come
                           // with a problem matched but could not be cached, so they are still
                           // installed after a warning.
                           if (checked.bytes.isEmpty()) {
                               fail(file, checked.problem);
                               return;
                           }
                           if (!checked.problem.isEmpty())
                               qCWarning(lcFonts, "%s: %s", qUtf8Printable(describe(file)),
                                         qUtf8Printable(checked.problem));
                           install(file, checked.bytes, checked.origin);
                       });
    });
}

void WebFontLoader::install(const FontFile &file, const QByteArray &bytes, const QString &origin)
{
    // A negative id means that the font database could not use the data.
    if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
        fail(file, QStringLiteral("the %1 copy is not a usable font").arg(origin));
        return;
    }
    // Set before the signals, so that a slot calling isLoaded() or loadedCount() already sees this
    // file counted.
    m_states[file.relativePath] = State::Loaded;
    qCDebug(lcFonts, "%s loaded from %s", qUtf8Printable(describe(file)), qUtf8Printable(origin));
    emit variantLoaded(file.variant.weight, file.variant.italic, origin);
    emit loadedCountChanged();
}

void WebFontLoader::fail(const FontFile &file, const QString &reason)
{
    m_states[file.relativePath] = State::Failed;
    qCWarning(lcFonts, "%s not loaded, %s; its text stays in the default typeface.", qUtf8Printable(describe(file)),
              qUtf8Printable(reason));
    emit variantFailed(file.variant.weight, file.variant.italic, reason);
}

QString WebFontLoader::describe(const FontFile &file) const
{
    return QStringLiteral("%1 %2%3").arg(m_family).arg(file.variant.weight).arg(file.variant.italic ? u" italic" : u"");
}
