#include "platform/host/deferred_video_probe.h"

#include "platform/catalog/video_reader_module.h"
#include "platform/services/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace {

const QString moduleName = QStringLiteral("quorvell-video-reader");

struct LoadedModule {
    MakeVideoProbe make = nullptr;
    QString problem; // why it did not load, when make is null
};

LoadedModule loadModule(const QStringList &folders)
{
    QStringList tried;
    for (const QString &folder : folders) {
        // QLibrary adds the platform's prefix and suffix to the name.
        QLibrary library(QDir(folder).filePath(moduleName));
        if (!library.load()) {
            tried.append(library.errorString());
            continue;
        }
        if (auto make = reinterpret_cast<MakeVideoProbe>(library.resolve(makeVideoProbeSymbol))) {
            qCInfo(lcServices, "Video reader loaded from %s.", qUtf8Printable(library.fileName()));
            return {make, {}};
        }
        tried.append(library.errorString());
    }
    return {nullptr, tried.isEmpty() ? QStringLiteral("no folder to look in") : tried.join(QStringLiteral("; "))};
}

// Once per list of folders: every probe of the process shares the module,
// and a module that did not load is not looked for again at each video.
LoadedModule moduleFrom(const QStringList &folders)
{
    static QMutex guard;
    static QHash<QStringList, LoadedModule> loaded;
    const QMutexLocker locker(&guard);
    const auto known = loaded.constFind(folders);
    if (known != loaded.cend())
        return *known;
    const LoadedModule module = loadModule(folders);
    if (!module.make)
        qCWarning(lcServices, "The video reader did not load: %s.", qUtf8Printable(module.problem));
    return *loaded.insert(folders, module);
}

} // namespace

DeferredVideoProbe::DeferredVideoProbe(QStringList folders) : m_folders(std::move(folders)) { }

QStringList DeferredVideoProbe::defaultFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (programFolder.isEmpty())
        return {};
    QStringList folders {programFolder};
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(QUORVELL_VIDEO_READER_DIR)));
    if (installed != programFolder)
        folders.append(installed);
    return folders;
}

bool DeferredVideoProbe::probe(const QString &file, VideoFacts *facts, QString *problem)
{
    if (!m_reader) {
        const LoadedModule module = moduleFrom(m_folders);
        if (!module.make) {
            *problem = QStringLiteral("Videos cannot be read here: the video reader did not load.");
            return false;
        }
        m_reader.reset(module.make());
        m_reader->setCancelFlag(m_cancelled);
    }
    return m_reader->probe(file, facts, problem);
}

void DeferredVideoProbe::setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled)
{
    m_cancelled = cancelled;
    if (m_reader)
        m_reader->setCancelFlag(std::move(cancelled));
}
