#pragma once

#include "platform/preferences/preferences_store.h"

#include <QString>

// The preferences store kept as one JSON object in a file. Every key in the
// file carries the store's namespace prefix; keys without it are ignored and
// the prefix is removed on load. The file is only ever read: a file that
// cannot be used gives an empty store and a warning, and is left untouched.
class JsonFilePreferencesStore : public PreferencesStore {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr QLatin1StringView keyPrefix {"qvadmin."};
    // The file holds a few short texts; anything bigger is not ours and is
    // not read into memory.
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    explicit JsonFilePreferencesStore(const QString &filePath, QObject *parent = nullptr);

    // The file in the per-user application-data folder, or an empty text
    // when the host has no such folder.
    static QString defaultFilePath();

    // Reads and parses the file; safe to call from any thread.
    static QJsonObject readValues(const QString &filePath);

    QString filePath() const { return m_filePath; }

    // Reads the file on a worker thread; loadedChanged() follows on this thread.
    void open() override;

private:
    QString m_filePath;
    bool m_opening = false;
};
