#pragma once

#include "platform/services/service_reply.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The answer to one pick (see ServiceReply): the chosen local file, no file
// when the user cancelled, or an error.
class PickReply : public ServiceReply {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Replies come from the picker service.")

    Q_PROPERTY(QUrl file READ file NOTIFY finished)
    Q_PROPERTY(QString error READ error NOTIFY finished)

public:
    using ServiceReply::ServiceReply;

    // Empty when the user cancelled or on an error.
    QUrl file() const { return m_file; }
    QString error() const { return m_error; }

    Q_INVOKABLE void finish(const QUrl &file, const QString &error = {});

private:
    QUrl m_file;
    QString m_error;
};

// Lets the user pick one picture or one video from the device's gallery
// (on desktop hosts: from the file system, through the host's dialog).
class PickerService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The picker is registered with PlatformServices.")

public:
    enum Kind { Image, Video };
    Q_ENUM(Kind)

    using QObject::QObject;

    // requester: the item asking, whose window the dialog belongs to.
    Q_INVOKABLE virtual PickReply *pick(Kind kind, QObject *requester) = 0;

    // The one group of file types offered for kind, as dialog name filters.
    static QStringList nameFilters(Kind kind);
    // Whether the picker would offer file for kind, by its name (any case).
    static bool offers(Kind kind, const QString &file);

private:
    // The name endings offered for kind, without the dot.
    static QStringList suffixes(Kind kind);
};
