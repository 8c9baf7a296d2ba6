/*
 * Checks what people hand in and either lets it through or explains the refusal in a sentence for
 * them. Each function stops at the first failed check, sets problem and returns an empty or false
 * value. On success problem is left untouched, so callers must go by the return value. The video
 * and thumbnail checks both start from the readable-file check.
 */
#include "platform/catalog/catalog_rules.h"

#include "platform/catalog/jpeg_completeness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace CatalogRules {

QString title(const QString &typed, QString *problem)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        *problem = QStringLiteral("A playlist needs a title.");
        return {};
    }
    // Counts code points, not QChars: an emoji stored as a surrogate pair uses one of the 120, not
    // two.
    if (trimmed.toUcs4().size() > maxTitleLength) {
        *problem = QStringLiteral("A title has at most %1 characters.").arg(maxTitleLength);
        return {};
    }
    return trimmed;
}

bool isReadableRegularFile(const QString &file, QString *problem)
{
    const QString shown = QDir::toNativeSeparators(file);
    // QFileInfo follows links: a dangling one or a loop does not exist.
    const QFileInfo info(file);
    if (!info.exists()) {
        // A name whose bytes are not valid text (in the system's encoding)
        // reached us with U+FFFD in their place: Qt cannot name that file.
        *problem = file.contains(QChar::ReplacementCharacter)
                ? QStringLiteral("%1 cannot be opened. The file name is not valid text; rename the file.").arg(shown)
                : QStringLiteral("%1 does not exist.").arg(shown);
        return false;
    }
    // This comes before the open below because opening a FIFO for reading can block until a writer
    // appears.
    if (!info.isFile()) {
        *problem = QStringLiteral("%1 is not a regular file.").arg(shown);
        return false;
    }
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("Cannot read %1: %2").arg(shown, probe.errorString());
        return false;
    }
    return true;
}

bool isSendableVideoFile(const QString &file, QString *problem)
{
    if (!isReadableRegularFile(file, problem))
        return false;
    const QFileInfo info(file);
    if (info.size() == 0) {
        *problem = QStringLiteral("%1 is empty.").arg(info.fileName());
        return false;
    }
    return true;
}

QImage thumbnailPicture(const QString &file, QString *problem)
{
    if (!isReadableRegularFile(file, problem))
        return {};
    const QString shown = QDir::toNativeSeparators(file);
    QImageReader reader(file);
    // Makes the reader go by the bytes and ignore the suffix, so a PNG named .jpg is accepted as
    // png.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "webp") {
        *problem = QStringLiteral("%1 is not a PNG, JPEG or WebP picture.").arg(shown);
        return {};
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *problem = QStringLiteral("%1 declares no picture size.").arg(shown);
        return {};
    }
    // Widened before multiplying: 50000 × 50000 is 2,500,000,000, which would overflow a 32-bit
    // int and could slip past the limit.
    if (qint64(size.width()) * size.height() > maxPicturePixels) {
        *problem = QStringLiteral("%1 is too large (%2 × %3 pixels; at most %4 million).")
                           .arg(shown)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(maxPicturePixels / 1'000'000);
        return {};
    }
    // A JPEG decoder can fill in the missing part of a cut file and still return a picture, so the
    // null check below is not enough.
    if (format == "jpeg") {
        QFile whole(file);
        if (!whole.open(QIODevice::ReadOnly) || !jpegIsComplete(whole)) {
            *problem = QStringLiteral("%1 cannot be read as a picture: it is cut short or damaged.").arg(shown);
            return {};
        }
    }
    // Only ever shrinks: 1920 × 1080 becomes 640 × 360, while 300 × 200 stays. It must be set
    // before read(), which applies it.
    if (size.width() > thumbnailSide || size.height() > thumbnailSide)
        reader.setScaledSize(size.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull()) {
        *problem = QStringLiteral("%1 cannot be read as a picture: %2").arg(shown, reader.errorString());
        return {};
    }
    return picture;
}

} // namespace CatalogRules
