/*
 * Answers a pick by creating a QML dialog that reports through the PickReply it is given. The
 * dialog becomes a child of that reply, so it is destroyed with it. When the reply finishes, the
 * folder of the picked file is stored by kind, and startFolder() offers it to the next dialog.
 */
#include "platform/media/file_dialog_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

QUrl FileDialogPicker::startFolder(Kind kind) const
{
    // Kinds are remembered apart: picking /data/clips/a.mov opens the next video dialog in
    // /data/clips and leaves the picture dialog where it was.
    if (const QUrl last = m_lastFolders.value(kind); !last.isEmpty())
        return last;
    const QString standard = QStandardPaths::writableLocation(kind == Video ? QStandardPaths::MoviesLocation
                                                                            : QStandardPaths::PicturesLocation);
    // The location is named even when the folder was never made.
    if (!standard.isEmpty() && QFileInfo(standard).isDir())
        return QUrl::fromLocalFile(standard);
    return QUrl::fromLocalFile(QDir::homePath());
}

PickReply *FileDialogPicker::pick(Kind kind, QObject *requester, Count count)
{
    auto *reply = new PickReply(this);
    QQmlEngine *engine = requester ? qmlEngine(requester) : nullptr;
    if (!engine) {
        // Failures are reported through the reply too, so the caller gets a reply object on every
        // path.
        reply->finish({}, QStringLiteral("the picker was asked without a screen to show on"));
        return reply;
    }
    // Null for a requester that is not a QQuickItem; the dialog is then made without a parent
    // window.
    auto *item = qobject_cast<QQuickItem *>(requester);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Quorvell/qml/widgets/PickerDialog.qml")));
    // The dialog answers through the reply and goes with it.
    const bool several = count == SeveralFiles;
    QObject *dialog = component.createWithInitialProperties({
            {QStringLiteral("title"),
             kind == Video ? (several ? QStringLiteral("Pick videos") : QStringLiteral("Pick a video"))
                           : (several ? QStringLiteral("Pick pictures") : QStringLiteral("Pick a picture"))},
            {QStringLiteral("several"), several},
            {QStringLiteral("nameFilters"), nameFilters(kind)},
            {QStringLiteral("currentFolder"), startFolder(kind)},
            {QStringLiteral("parentWindow"), QVariant::fromValue(item ? item->window() : nullptr)},
            {QStringLiteral("reply"), QVariant::fromValue(reply)},
    });
    if (!dialog) {
        reply->finish({}, component.errorString());
        return reply;
    }
    dialog->setParent(reply);
    m_dialog = dialog;
    // A later pick may already have stored its own dialog in m_dialog, so it is cleared only if it
    // is still this one. After a cancel or an error file() is empty, hence not local, and the
    // remembered folder stays.
    connect(reply, &PickReply::finished, this, [this, dialog, reply, kind] {
        if (m_dialog == dialog)
            m_dialog = nullptr;
        // Only a local file has a folder to come back to; the mobile
        // document pickers answer with content addresses.
        if (const QUrl file = reply->file(); file.isLocalFile())
            m_lastFolders.insert(kind, QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
    });
    // Called by name because the dialog is known here just as a QObject, and last so that the
    // handler above is connected before the user can answer.
    QMetaObject::invokeMethod(dialog, "open");
    return reply;
}
