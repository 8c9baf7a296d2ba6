/*
 * Stores the outcome of a pick, and derives both the dialog filter and the name check from one
 * suffix list so that they agree.
 */
#include "platform/media/picker_service.h"

#include <QFileInfo>

void PickReply::finish(const QUrl &file, const QString &error)
{
    finishWithFiles(file.isEmpty() ? QList<QUrl>() : QList<QUrl> {file}, error);
}

void PickReply::finishWithFiles(const QList<QUrl> &files, const QString &error)
{
    finishLater([this, files, error] {
        // An error wins: files passed along with one are dropped.
        m_files = error.isEmpty() ? files : QList<QUrl>();
        m_error = error;
    });
}

QStringList PickerService::suffixes(Kind kind)
{
    if (kind == Video)
        return {u"mov"_qs, u"wmv"_qs, u"mkv"_qs, u"mp4"_qs, u"webm"_qs, u"avi"_qs, u"mpeg"_qs, u"mpg"_qs};
    return {u"jpg"_qs, u"jpeg"_qs, u"png"_qs, u"bmp"_qs, u"webp"_qs, u"gif"_qs, u"tif"_qs, u"tiff"_qs, u"apng"_qs};
}

QStringList PickerService::nameFilters(Kind kind)
{
    // The leading "*." covers the first suffix, as join() writes just between entries: "*.mov
    // *.wmv" and so on.
    const QString patterns = u"*."_qs + suffixes(kind).join(u" *."_qs);
    return {(kind == Video ? u"Videos (%1)"_qs : u"Images (%1)"_qs).arg(patterns)};
}

bool PickerService::offers(Kind kind, const QString &file)
{
    // A name without a dot has an empty suffix and is refused.
    return suffixes(kind).contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
}
