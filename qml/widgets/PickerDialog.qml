pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Quorvell

// The open-file dialog behind the picker service: one file, of the types
// in nameFilters, answered through reply.
FileDialog {
    id: dialog

    required property PickReply reply

    fileMode: FileDialog.OpenFile
    onAccepted: dialog.reply.finish(dialog.selectedFile, "")
    onRejected: dialog.reply.finish("", "")
}
