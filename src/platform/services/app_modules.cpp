#include "platform/services/app_modules.h"

#include "platform/services/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace {

struct Resolved {
    QFunctionPointer address = nullptr;
    QString problem; // why it did not load, when address is null
};

Resolved load(const QString &name, const char *symbol, const QStringList &folders)
{
    QStringList tried;
    for (const QString &folder : folders) {
        // QLibrary adds the platform's prefix and suffix to the name.
        QLibrary library(QDir(folder).filePath(name));
        if (!library.load()) {
            tried.append(library.errorString());
            continue;
        }
        if (QFunctionPointer address = library.resolve(symbol)) {
            qCInfo(lcServices, "Module %s loaded from %s.", qUtf8Printable(name), qUtf8Printable(library.fileName()));
            return {address, {}};
        }
        tried.append(library.errorString());
    }
    return {nullptr, tried.isEmpty() ? QStringLiteral("no folder to look in") : tried.join(QStringLiteral("; "))};
}

} // namespace

namespace AppModules {

QStringList defaultFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (programFolder.isEmpty())
        return {};
    QStringList folders {programFolder};
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(QUORVELL_MODULE_DIR)));
    if (installed != programFolder)
        folders.append(installed);
    return folders;
}

QFunctionPointer resolve(const QString &name, const char *symbol, const QStringList &folders, QString *problem)
{
    static QMutex guard;
    static QHash<QString, Resolved> known;
    const QString key = name + u'\n' + QString::fromLatin1(symbol) + u'\n' + folders.join(u'\n');
    const QMutexLocker locker(&guard);
    auto found = known.constFind(key);
    if (found == known.cend()) {
        found = known.insert(key, load(name, symbol, folders));
        if (!found->address)
            qCWarning(lcServices, "Module %s did not load: %s.", qUtf8Printable(name), qUtf8Printable(found->problem));
    }
    if (!found->address && problem)
        *problem = found->problem;
    return found->address;
}

} // namespace AppModules
