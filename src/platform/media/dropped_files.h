#pragma once

#include "platform/media/picker_service.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Checks files dropped on a screen, or picked several at once, the way a
// pick is checked: a local, readable regular file whose name the picker
// would offer for its kind; a video is not empty either. What a file holds
// is left to whoever takes it (the catalog).
class DroppedFiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static DroppedFiles *create(QQmlEngine *, QJSEngine *);
    static DroppedFiles &instance();

    // Why url cannot be taken as a file of kind, as a sentence naming the
    // file; empty when it can.
    Q_INVOKABLE QString problem(const QUrl &url, PickerService::Kind kind) const;
    // Whether any of urls can be taken: what a drop highlight shows.
    Q_INVOKABLE bool anyUsable(const QList<QUrl> &urls, PickerService::Kind kind) const;

private:
    DroppedFiles() = default;
};
