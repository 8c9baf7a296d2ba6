#include "platform/preferences/json_file_preferences_store.h"

#include "platform/services/logging.h"
#include "platform/services/owned_continuation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

JsonFilePreferencesStore::JsonFilePreferencesStore(const QString &filePath, QObject *parent)
    : PreferencesStore(parent), m_filePath(filePath)
{
}

QString JsonFilePreferencesStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("preferences.json"));
}

QJsonObject JsonFilePreferencesStore::readValues(const QString &filePath)
{
    const QString shownPath = QDir::toNativeSeparators(filePath);
    const QFileInfo info(filePath);
    if (!info.exists()) {
        // A file where its folder should be is a fault worth a warning, which
        // open() below gives with the reason; any other absence is a first run.
        if (!QFileInfo(info.absolutePath()).isFile()) {
            qCInfo(lcPreferences, "No preferences file at %s; starting with no stored values.",
                   qUtf8Printable(shownPath));
            return {};
        }
    } else if (!info.isFile()) {
        qCWarning(lcPreferences, "%s is not a regular file; starting with no stored values.",
                  qUtf8Printable(shownPath));
        return {};
    }

    const auto tooLarge = [&shownPath] {
        qCWarning(lcPreferences,
                  "The preferences file %s is larger than %lld bytes; starting with no stored values and "
                  "leaving the file as it is.",
                  qUtf8Printable(shownPath), maximumFileSize);
        return QJsonObject();
    };
    if (info.size() > maximumFileSize)
        return tooLarge();

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPreferences, "Cannot read the preferences file %s (%s); starting with no stored values.",
                  qUtf8Printable(shownPath), qUtf8Printable(file.errorString()));
        return {};
    }
    // Read what was measured, plus one byte that tells whether it has grown
    // since (then read on, up to the limit). A buffer of the limit's size
    // would be allocated for every read of a small file.
    QByteArray content = file.read(info.size() + 1);
    if (content.size() > info.size())
        content += file.read(maximumFileSize + 1 - content.size());
    if (content.size() > maximumFileSize)
        return tooLarge();
    if (content.trimmed().isEmpty())
        return {};

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcPreferences,
                  "The preferences file %s is not valid JSON (%s at byte %d); starting with no stored "
                  "values and leaving the file as it is.",
                  qUtf8Printable(shownPath), qUtf8Printable(error.errorString()), error.offset);
        return {};
    }
    if (!document.isObject()) {
        qCWarning(lcPreferences, "The preferences file %s does not hold a JSON object; starting with no stored values.",
                  qUtf8Printable(shownPath));
        return {};
    }

    QJsonObject values;
    const QJsonObject stored = document.object();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (it.key().startsWith(keyPrefix))
            values.insert(it.key().mid(keyPrefix.size()), it.value());
    }
    return values;
}

void JsonFilePreferencesStore::open()
{
    if (m_opening || isLoaded())
        return;
    m_opening = true;
    // Delivered through the event loop even when the read finished at once,
    // so loadedChanged() never arrives from inside open().
    thenWhileAlive(this, QtConcurrent::run(&JsonFilePreferencesStore::readValues, m_filePath),
                   [this](const QJsonObject &values) {
                       m_opening = false;
                       setLoadedValues(values);
                   });
}
