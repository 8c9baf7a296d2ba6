#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class CatalogService;
class QQmlEngine;
class QJSEngine;

// Sends files the user chose together, dropped on a playlist's screen or
// picked several at once, to that playlist: each file that passes the
// checks of a pick (DroppedFiles::problem) becomes an upload job at once,
// in the order given; the others are left out, and one notice names them.
class VideoBatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static VideoBatch *create(QQmlEngine *, QJSEngine *);

    // The notice naming every file left out and why; empty when all went.
    // Without a catalog nothing is sent, and the notice says so.
    Q_INVOKABLE QString send(CatalogService *catalog, qint64 playlistId, const QList<QUrl> &files) const;

    // "2 files were left out: a.txt is not a video; b.mp4 is empty." from
    // each refusal as DroppedFiles words it; empty for none.
    static QString leftOutNotice(const QStringList &problems);

private:
    VideoBatch() = default;
};
