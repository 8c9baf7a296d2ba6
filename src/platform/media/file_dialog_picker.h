#pragma once

#include "platform/media/picker_service.h"

#include <QMap>
#include <QUrl>

// The picker on every host: Qt Quick's file dialog, which is the host's
// own open-file dialog on desktops and the system's document picker on
// Android and iOS, in its several-files mode where the asker allows it
// (every one of those hosts takes it). Pictures are looked for in the user's Pictures folder
// and videos in Videos; after a pick the dialog of that kind opens where
// the last file was picked, for the rest of the run.
class FileDialogPicker : public PickerService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using PickerService::PickerService;

    PickReply *pick(Kind kind, QObject *requester, Count count = OneFile) override;

    // The dialog of the pick in progress, if any.
    QObject *openDialog() const { return m_dialog; }

    // The folder the next dialog of this kind opens in.
    QUrl startFolder(Kind kind) const;

private:
    QObject *m_dialog = nullptr;
    QMap<Kind, QUrl> m_lastFolders;
};
