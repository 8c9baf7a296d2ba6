/*
 * Answers reads from the copy in memory that setLoadedValues() puts in place; before that the copy
 * is empty and text() gives the fallback.
 */
#include "platform/preferences/preferences_store.h"

#include "platform/services/logging.h"

PreferencesStore::PreferencesStore(QObject *parent) : QObject(parent) { }

QString PreferencesStore::text(const QString &key, const QString &fallback) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return fallback;
    if (!it->isString()) {
        qCWarning(lcPreferences, "The stored value under \"%s\" is not a text; using the default.",
                  qUtf8Printable(key));
        return fallback;
    }
    return it->toString();
}

void PreferencesStore::setLoadedValues(const QJsonObject &values)
{
    // Both members change before the signal, so a slot that calls text() at once sees the new
    // values.
    m_values = values;
    m_loaded = true;
    emit loadedChanged();
}
