pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvell

// Prepares a new playlist: a thumbnail picked from the gallery and a
// title. "Create" does nothing yet; nothing is kept once the screen closes.
NavigationPage {
    id: create
    objectName: "createPlaylist"

    readonly property TextController titleController: TextController {}
    // The picture picked last; none until the first pick.
    property url thumbnailFile

    function _getFromGallery(): void {
        const picker = PlatformServices.picker;
        if (!picker) {
            console.warn("No picker on this host; cannot pick a thumbnail.");
            return;
        }
        const reply = picker.pick(PickerService.Image, create);
        reply.finished.connect(create, function () {
            if (reply.error !== "") {
                console.warn("Picking a thumbnail failed:", reply.error);
                return;
            }
            if (String(reply.file) !== "")
                create.thumbnailFile = reply.file;
        });
    }

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: "Create Playlist"
        onBackTapped: create.findNavigator()?.popPage()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        AbstractButton {
            id: thumbnailArea
            objectName: "thumbnailArea"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 150
            implicitHeight: 150
            onClicked: create._getFromGallery()

            background: Rectangle {
                radius: 75
                color: thumbnailArea.pressed ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
            }

            contentItem: Item {
                // Before a pick: an outlined circle asking for a picture.
                Rectangle {
                    objectName: "placeholderCircle"
                    anchors.fill: parent
                    visible: String(create.thumbnailFile) === ""
                    radius: 75
                    color: "transparent"
                    border.color: Qt.rgba(0, 0, 0, 0.45)
                    border.width: 1

                    Column {
                        anchors.centerIn: parent
                        spacing: 4

                        AppIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "image"
                            size: 50
                            color: Qt.rgba(0, 0, 0, 0.54)
                        }
                        Label {
                            text: "Select thumbnail"
                            font.pixelSize: 13
                            color: Qt.rgba(0, 0, 0, 0.54)
                        }
                    }
                }

                // After a pick: the picture filling the circle, on pale green.
                Item {
                    objectName: "pictureCircle"
                    anchors.fill: parent
                    visible: String(create.thumbnailFile) !== ""

                    Rectangle {
                        anchors.fill: parent
                        radius: 75
                        color: "#e8f5e9"
                    }
                    Image {
                        objectName: "thumbnail"
                        anchors.fill: parent
                        source: create.thumbnailFile
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: 300
                        clip: true
                        onStatusChanged: if (status === Image.Error)
                            console.warn("The picked thumbnail cannot be shown:", source);
                    }
                    RoundedCorners {
                        anchors.fill: parent
                        radius: 75
                        background: ColorConstants.white
                    }
                }
            }
        }

        Label {
            text: "Playlist title"
        }

        CustomFormField {
            objectName: "titleField"
            Layout.fillWidth: true
            fieldColor: ColorConstants.white
            hint: ""
            leadingIcon: "edit"
            isPassword: false
            textController: create.titleController
        }

        AbstractButton {
            id: createButton
            objectName: "createButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 0.4 * create.Window.width
            implicitHeight: 45

            background: Rectangle {
                radius: 8
                color: createButton.pressed ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                border.color: ColorConstants.active
                border.width: 1
            }
            contentItem: Label {
                text: "Create"
                color: ColorConstants.active
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Item { Layout.fillHeight: true }
    }
}
