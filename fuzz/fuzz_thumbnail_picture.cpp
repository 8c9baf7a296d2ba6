// A picture picked for a thumbnail: whatever the file holds, reading it
// gives a thumbnail that fits its square or a reason, leaves the file as it
// was and writes nothing, neither beside the file nor in the working folder.

#include "fuzz_support.h"
#include "platform/catalog/catalog_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QStringList entriesOf(const QDir &folder)
{
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeScratchFile(bytes);
    static const QStringList workingEntries = entriesOf(QDir::current());

    QString problem;
    const QImage thumbnail = CatalogRules::thumbnailPicture(path, &problem);
    fuzz::require(thumbnail.isNull() != problem.isEmpty(), "a thumbnail, or else a reason");
    fuzz::require(thumbnail.width() <= CatalogRules::thumbnailSide && thumbnail.height() <= CatalogRules::thumbnailSide,
                  "the thumbnail fits its square");

    const QFileInfo input(path);
    fuzz::require(entriesOf(input.dir()) == QStringList {input.fileName()}, "nothing is written beside the input");
    fuzz::require(entriesOf(QDir::current()) == workingEntries, "nothing is written in the working folder");
    QFile file(path);
    fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == bytes, "the file is left as it was");
    return 0;
}
