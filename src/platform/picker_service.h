#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The answer to one pick. It finishes exactly once, never before the call
// that made it has returned, with the chosen local file, with no file when
// the user cancelled, or with an error; finished() is then emitted and the
// reply deletes itself soon after.
class PickReply : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Replies come from the picker service.")

    Q_PROPERTY(bool isFinished READ isFinished NOTIFY finished)
    Q_PROPERTY(QUrl file READ file NOTIFY finished)
    Q_PROPERTY(QString error READ error NOTIFY finished)

public:
    explicit PickReply(QObject *parent = nullptr);

    bool isFinished() const { return m_finished; }
    // Empty when the user cancelled or on an error.
    QUrl file() const { return m_file; }
    QString error() const { return m_error; }

    Q_INVOKABLE void finish(const QUrl &file, const QString &error = {});

signals:
    void finished();

private:
    bool m_finishing = false;
    bool m_finished = false;
    QUrl m_file;
    QString m_error;
};

// Lets the user pick one picture or one video from the device's gallery
// (on desktop hosts: from the file system, through the host's dialog).
class PickerService : public QObject
{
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
};
