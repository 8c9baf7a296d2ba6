// The preferences file: whatever it holds, reading it gives some values or
// none, and the file is never changed by being read.

#include "fuzz_support.h"
#include "platform/preferences/json_file_preferences_store.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeScratchFile(bytes);
    JsonFilePreferencesStore::readValues(path);

    QFile file(path);
    fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == bytes, "the file is left as it was");
    return 0;
}
