/*
 * Judges dropped addresses for QML in three steps: local file, then name ending, then the file on
 * disk. The first step that fails supplies the sentence shown, and an empty sentence means the
 * file can be taken.
 */
#include "platform/media/dropped_files.h"

#include "platform/catalog/catalog_rules.h"

#include <QFileInfo>
#include <QJSEngine>

#include <algorithm>

DroppedFiles *DroppedFiles::create(QQmlEngine *, QJSEngine *)
{
    // The instance is static, so the QML engine must be told not to own it; otherwise it would
    // delete an object that was not allocated on the heap.
    static DroppedFiles instance;
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

QString DroppedFiles::problem(const QUrl &url, PickerService::Kind kind) const
{
    if (!url.isLocalFile())
        return QStringLiteral("%1 is not a file on this computer.").arg(url.toDisplayString());
    const QString file = url.toLocalFile();
    if (!PickerService::offers(kind, file)) {
        const QString name = QFileInfo(file).fileName();
        return kind == PickerService::Video ? QStringLiteral("%1 is not a video.").arg(name)
                                            : QStringLiteral("%1 is not a picture.").arg(name);
    }
    QString problem;
    if (!CatalogRules::isReadableRegularFile(file, &problem))
        return problem;
    return {};
}

bool DroppedFiles::anyUsable(const QList<QUrl> &urls, PickerService::Kind kind) const
{
    // Stops at the first usable file, so the disk is not asked about the rest.
    return std::any_of(urls.cbegin(), urls.cend(),
                       [this, kind](const QUrl &url) { return problem(url, kind).isEmpty(); });
}
