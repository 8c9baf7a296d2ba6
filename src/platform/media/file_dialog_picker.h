#pragma once

#include "platform/media/picker_service.h"

// The picker on every host: Qt Quick's file dialog, which is the host's
// own open-file dialog on desktops and the system's document picker on
// Android and iOS.
class FileDialogPicker : public PickerService {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using PickerService::PickerService;

    PickReply *pick(Kind kind, QObject *requester) override;

    // The dialog of the pick in progress, if any.
    QObject *openDialog() const { return m_dialog; }

private:
    QObject *m_dialog = nullptr;
};
