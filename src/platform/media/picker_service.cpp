#include "platform/media/picker_service.h"

void PickReply::finish(const QUrl &file, const QString &error)
{
    finishLater([this, file, error] {
        m_file = file;
        m_error = error;
    });
}

QStringList PickerService::nameFilters(Kind kind)
{
    if (kind == Video)
        return {QStringLiteral("Videos (*.mov *.wmv *.mkv *.mp4 *.webm *.avi *.mpeg *.mpg)")};
    return {QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)")};
}
