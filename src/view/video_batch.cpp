/*
 * Offers each file to the checks in turn: an accepted one goes to the catalog at once, a refused
 * one adds its reason to a list. That list becomes the single sentence returned, so a refusal
 * holds back no other file.
 */
#include "view/video_batch.h"

#include "platform/catalog/catalog_service.h"
#include "platform/media/dropped_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>

VideoBatch *VideoBatch::create(QQmlEngine *, QJSEngine *)
{
    static VideoBatch instance;
    // The object is static: an engine that owned it would delete memory that never came from the
    // heap.
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

QString VideoBatch::send(CatalogService *catalog, qint64 playlistId, const QList<QUrl> &files) const
{
    if (files.isEmpty())
        return {};
    if (!catalog)
        return QStringLiteral("No video was sent: this app has no catalog to send videos to.");
    QStringList problems;
    for (const QUrl &file : files) {
        QString problem = DroppedFiles::instance().problem(file, PickerService::Video);
        if (problem.isEmpty()) {
            catalog->sendVideo(playlistId, file.toLocalFile());
            continue;
        }
        // The user has just chosen these files: a name says which one,
        // where the checks give its whole path.
        if (file.isLocalFile()) {
            const QString path = QDir::toNativeSeparators(file.toLocalFile());
            problem.replace(path, QFileInfo(path).fileName());
        }
        problems.append(problem);
    }
    return leftOutNotice(problems);
}

QString VideoBatch::leftOutNotice(const QStringList &problems)
{
    if (problems.isEmpty())
        return {};
    // The refusals are sentences of their own; here they are parts of one.
    QStringList parts;
    for (QString problem : problems) {
        // The full stop goes here and one comes back at the end: "1 file was left out: a.txt is
        // empty."
        while (problem.endsWith(u'.'))
            problem.chop(1);
        parts.append(problem);
    }
    const QString count = problems.size() == 1 ? QStringLiteral("1 file was left out")
                                               : QStringLiteral("%1 files were left out").arg(problems.size());
    // Both texts go in with one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("%1: %2.").arg(count, parts.join(u"; "_qs));
}
