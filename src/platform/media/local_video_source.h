#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Gives a media player a local video through a QFile rather than by its
// name. Given the name, Qt 6.4's GStreamer player can deadlock: setSource()
// seeks the new pipeline to its start while a streaming thread may already
// be connecting the video stream it found, and each then waits for a lock
// the other holds. Through a device the player takes the file's data in the
// event loop of its own thread, so no stream is found before the source has
// been set.
class LocalVideoSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static LocalVideoSource *create(QQmlEngine *, QJSEngine *);

    // Makes file the player's source. An address that is not a local
    // regular file, or a file that cannot be opened, is given as it is, so
    // that the player reports the problem as it always does.
    Q_INVOKABLE static void open(QMediaPlayer *player, const QUrl &file);

private:
    LocalVideoSource() = default;
};
