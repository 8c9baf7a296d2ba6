#include "platform/media/file_dialog_picker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

PickReply *FileDialogPicker::pick(Kind kind, QObject *requester)
{
    auto *reply = new PickReply(this);
    QQmlEngine *engine = requester ? qmlEngine(requester) : nullptr;
    if (!engine) {
        reply->finish({}, QStringLiteral("the picker was asked without a screen to show on"));
        return reply;
    }
    auto *item = qobject_cast<QQuickItem *>(requester);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Quorvell/qml/widgets/PickerDialog.qml")));
    // The dialog answers through the reply and goes with it.
    QObject *dialog = component.createWithInitialProperties({
            {QStringLiteral("title"),
             kind == Video ? QStringLiteral("Pick a video") : QStringLiteral("Pick a picture")},
            {QStringLiteral("nameFilters"), nameFilters(kind)},
            {QStringLiteral("parentWindow"), QVariant::fromValue(item ? item->window() : nullptr)},
            {QStringLiteral("reply"), QVariant::fromValue(reply)},
    });
    if (!dialog) {
        reply->finish({}, component.errorString());
        return reply;
    }
    dialog->setParent(reply);
    m_dialog = dialog;
    connect(reply, &PickReply::finished, this, [this, dialog] {
        if (m_dialog == dialog)
            m_dialog = nullptr;
    });
    QMetaObject::invokeMethod(dialog, "open");
    return reply;
}
