#include "platform/media/local_video_source.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QMediaPlayer>

namespace {

// Marks the device a player was given, so that the next one replaces it.
const QString deviceName = QStringLiteral("localVideoSource");

} // namespace

LocalVideoSource *LocalVideoSource::create(QQmlEngine *, QJSEngine *)
{
    static LocalVideoSource instance;
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

void LocalVideoSource::open(QMediaPlayer *player, const QUrl &file)
{
    if (!player)
        return;
    QFile *previous = player->findChild<QFile *>(deviceName, Qt::FindDirectChildrenOnly);
    // The player goes before its children, so it never reads a device gone.
    auto *device = new QFile(file.toLocalFile(), player);
    device->setObjectName(deviceName);
    // Only a regular file: opening a named pipe would wait for a writer.
    if (file.isLocalFile() && QFileInfo(device->fileName()).isFile() && device->open(QIODevice::ReadOnly)) {
        player->setSourceDevice(device, file);
    } else {
        delete device;
        player->setSource(file);
    }
    // Only once the player has let go of it.
    delete previous;
}
