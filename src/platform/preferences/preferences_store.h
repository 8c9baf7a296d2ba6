#pragma once

#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The key-value preferences store: opened once at start-up, then answered
// from memory. Subclasses decide where the values come from; this base holds
// the loaded copy and answers the reads.
class PreferencesStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The preferences store is registered with PlatformServices.")

    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    explicit PreferencesStore(QObject *parent = nullptr);

    // Starts loading the stored values. loadedChanged() follows once, on this
    // object's thread, whether the values could be read or not.
    virtual void open() = 0;

    bool isLoaded() const { return m_loaded; }

    // The text under key, or fallback when the key is missing or holds
    // another kind of value (which is logged, without the value).
    Q_INVOKABLE QString text(const QString &key, const QString &fallback = {}) const;

signals:
    void loadedChanged();

protected:
    void setLoadedValues(const QJsonObject &values);

private:
    QJsonObject m_values;
    bool m_loaded = false;
};
