/*
 * Runs a dropped address through a series of checks and returns the first refusal as a sentence.
 * anyUsable() applies the same checks to a list, so a highlight follows the same rules as the drop
 * itself.
 */
#include "platform/media/dropped_files.h"

#include "platform/catalog/catalog_rules.h"

#include <QFileInfo>
#include <QJSEngine>

#include <algorithm>

DroppedFiles &DroppedFiles::instance()
{
    static DroppedFiles files;
    return files;
}

DroppedFiles *DroppedFiles::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString DroppedFiles::problem(const QUrl &url, PickerService::Kind kind) const
{
    // Comes first because the later checks need a path, and toLocalFile() gives an empty one for
    // other addresses.
    if (!url.isLocalFile())
        return QStringLiteral("%1 is not a file on this computer.").arg(url.toDisplayString());
    const QString file = url.toLocalFile();
    // Goes by the name alone: clip.MP4 passes for a video, and the file itself is examined below.
    if (!PickerService::offers(kind, file)) {
        const QString name = QFileInfo(file).fileName();
        return kind == PickerService::Video ? QStringLiteral("%1 is not a video.").arg(name)
                                            : QStringLiteral("%1 is not a picture.").arg(name);
    }
    // A video is checked as a catalog checks one before queueing it.
    QString problem;
    const bool usable = kind == PickerService::Video ? CatalogRules::isSendableVideoFile(file, &problem)
                                                     : CatalogRules::isReadableRegularFile(file, &problem);
    return usable ? QString() : problem;
}

bool DroppedFiles::anyUsable(const QList<QUrl> &urls, PickerService::Kind kind) const
{
    // Stops at the first usable address; an empty list gives false.
    return std::any_of(urls.cbegin(), urls.cend(),
                       [this, kind](const QUrl &url) { return problem(url, kind).isEmpty(); });
}
