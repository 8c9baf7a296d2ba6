pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// Prepares a new playlist: an optional thumbnail picked from the gallery
// and a title. "Create" asks the catalog to make it; once it is made the
// screen closes onto the playlists, and a refusal is shown under the
// button with everything typed and picked kept. A picture dropped on the
// screen becomes the thumbnail as a picked one would. Given a playlistId,
// the same form edits that playlist: "Edit Playlist", filled with its
// title and picture, and "Save".
NavigationPage {
    id: create
    objectName: "createPlaylist"
    title: create.editing ? "Edit Playlist" : "Create Playlist"

    // The playlist edited, or 0 for a new one.
    property int playlistId: 0
    // The edited playlist's title as it stands.
    property string currentTitle: ""
    readonly property bool editing: create.playlistId > 0

    readonly property TextController titleController: TextController { text: create.currentTitle }
    // The picture picked last; none until the first pick. When editing, the
    // playlist's own picture until another is picked.
    property url thumbnailFile
    // Whether thumbnailFile was picked (or dropped) here.
    property bool thumbnailPicked: false
    // Told the title and the picture picked (or empty) once an edit is saved.
    property var savedHandler: null
    // True while the catalog makes the playlist.
    property bool isCreating: false
    // Why the last attempt did not make the playlist; cleared by the next.
    property string createProblem: ""

    // The title's rules; the catalog checks them again.
    function titleProblem(text: string): var {
        // String(): qmllint of Qt 6.4 crashes on trim() of the typed argument itself.
        const title = String(text).trim();
        if (title.length === 0)
            return "Enter a title";
        // Counted in characters as people see them, not UTF-16 units.
        if ([...title].length > 120)
            return "At most 120 characters";
        return null;
    }

    function pressCreate(): void {
        if (create.isCreating)
            return;
        create.createProblem = "";
        if (!titleForm.validate())
            return;
        const catalog = PlatformServices.catalog;
        if (!catalog) {
            create.createProblem = "This app has no catalog to keep playlists in.";
            return;
        }
        create.isCreating = true;
        const title = create.titleController.text.trim();
        // An edit sends a picture only when another one was picked.
        const reply = create.editing
                ? catalog.updatePlaylist(create.playlistId, title,
                                         create.thumbnailPicked ? String(create.thumbnailFile) : "")
                : catalog.createPlaylist(title, String(create.thumbnailFile));
        reply.finished.connect(create, function () {
            create.isCreating = false;
            if (reply.outcome === CatalogReply.Done) {
                NoticeBoard.post(create.editing ? "Playlist saved" : "Playlist created");
                if (typeof create.savedHandler === "function")
                    create.savedHandler(title, create.thumbnailPicked ? create.thumbnailFile : "");
                create.findNavigator()?.popPage();
            } else {
                create.createProblem = reply.reason;
            }
        });
    }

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
            if (String(reply.file) !== "") {
                create.thumbnailFile = reply.file;
                create.thumbnailPicked = true;
            }
        });
    }

    // Takes the first dropped file that the picture picker would have
    // offered as the thumbnail; one notice names the others and why.
    function takeDropped(urls: var): void {
        const refused = [];
        let taken = false;
        for (const url of urls) {
            const problem = DroppedFiles.problem(url, PickerService.Image);
            if (problem !== "") {
                refused.push(problem);
            } else if (taken) {
                const name = decodeURIComponent(String(url).split("/").pop());
                refused.push(name + " was left out: a playlist has one thumbnail.");
            } else {
                create.thumbnailFile = url;
                create.thumbnailPicked = true;
                taken = true;
            }
        }
        if (refused.length > 0)
            NoticeBoard.post("Not used: " + refused.join(" "));
    }

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: create.title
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
            Accessible.name: "Select thumbnail"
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
                        Accessible.role: Accessible.Graphic
                        Accessible.name: create.editing ? "Thumbnail of the playlist" : "Thumbnail of the new playlist"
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

            FocusRing { control: thumbnailArea; radius: 75 }
        }

        Label {
            text: "Playlist title"
        }

        Form {
            id: titleForm
            Layout.fillWidth: true

            CustomFormField {
                objectName: "titleField"
                Layout.fillWidth: true
                fieldColor: ColorConstants.white
                hint: ""
                leadingIcon: "edit"
                isPassword: false
                accessibleName: "Playlist title"
                textController: create.titleController
                validator: text => create.titleProblem(text)
                onAccepted: create.pressCreate()
            }
        }

        AbstractButton {
            id: createButton
            objectName: "createButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 0.4 * create.Window.width
            implicitHeight: 45
            text: create.editing ? "Save" : "Create"
            Accessible.name: createButton.text
            onClicked: create.pressCreate()

            background: Rectangle {
                radius: 8
                color: createButton.pressed ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                border.color: ColorConstants.active
                border.width: 1
            }
            contentItem: Item {
                Label {
                    anchors.fill: parent
                    visible: !create.isCreating
                    text: createButton.text
                    color: ColorConstants.active
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                BusyIndicator {
                    objectName: "createProgress"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    running: create.isCreating
                    visible: running
                }
            }

            FocusRing { control: createButton }
        }

        Label {
            objectName: "createProblem"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            visible: text !== ""
            text: create.createProblem
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: "#d32f2f"
        }

        Item { Layout.fillHeight: true }
    }

    // A picture dragged from the desktop, lit up while one can be taken.
    FileDropArea {
        objectName: "pictureDrop"
        anchors.fill: parent
        kind: PickerService.Image
        hint: "Drop a picture to make it the thumbnail"
        onFilesDropped: urls => create.takeDropped(urls)
    }
}
