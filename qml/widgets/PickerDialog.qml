pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Quorvell

// The open-file dialog behind the picker service: one file, or several when
// several is set, of the types in nameFilters, answered through reply.
FileDialog {
    id: dialog

    required property PickReply reply
    property bool several: false

    fileMode: dialog.several ? FileDialog.OpenFiles : FileDialog.OpenFile
    onAccepted: {
        if (dialog.several)
            dialog.reply.finishWithFiles(dialog.selectedFiles, "");
        else
            dialog.reply.finish(dialog.selectedFile, "");
    }
    onRejected: dialog.reply.finish("", "")
}
