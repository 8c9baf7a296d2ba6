#pragma once

#include "platform/services/service_reply.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The answer to one pick (see ServiceReply): the chosen local files (one,
// unless several were allowed), none when the user cancelled, or an error.
class PickReply : public ServiceReply {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Replies come from the picker service.")

    Q_PROPERTY(QUrl file READ file NOTIFY finished)
    Q_PROPERTY(QList<QUrl> files READ files NOTIFY finished)
    Q_PROPERTY(QString error READ error NOTIFY finished)

public:
    using ServiceReply::ServiceReply;

    // The first file chosen; empty when the user cancelled or on an error.
    QUrl file() const { return m_files.value(0); }
    // Every file chosen, in the order the dialog gave them.
    QList<QUrl> files() const { return m_files; }
    QString error() const { return m_error; }

    // An empty file is no file: the user cancelled.
    Q_INVOKABLE void finish(const QUrl &file, const QString &error = {});
    Q_INVOKABLE void finishWithFiles(const QList<QUrl> &files, const QString &error = {});

private:
    QList<QUrl> m_files;
    QString m_error;
};

// Lets the user pick pictures or videos from the device's gallery (on
// desktop hosts: from the file system, through the host's dialog), one at a
// time or, where the asker allows it, several at once.
class PickerService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The picker is registered with PlatformServices.")

public:
    enum Kind { Image, Video };
    Q_ENUM(Kind)
    enum Count { OneFile, SeveralFiles };
    Q_ENUM(Count)

    using QObject::QObject;

    // requester: the item asking, whose window the dialog belongs to;
    // count: whether the user may choose several files at once.
    Q_INVOKABLE virtual PickReply *pick(Kind kind, QObject *requester, Count count = OneFile) = 0;

    // The one group of file types offered for kind, as dialog name filters.
    static QStringList nameFilters(Kind kind);
    // Whether the picker would offer file for kind, by its name (any case).
    static bool offers(Kind kind, const QString &file);

private:
    // The name endings offered for kind, without the dot.
    static QStringList suffixes(Kind kind);
};
