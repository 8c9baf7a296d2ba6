pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// One playlist's videos as a grid of cards, loaded page by page as it
// scrolls. A tap plays a video, a long press asks before removing it from
// the playlist (as does "Remove" in a card's menu: right click, Menu key,
// Shift+F10), a mouse drag (or Ctrl+Shift+Left/Right) moves it to another
// place of the playlist's order, the add button picks local videos: one opens its preview,
// from which it is sent here; several are sent here straight away, one upload
// each, as video files dropped on the screen are. Videos on their way in come
// first, as cards with their progress. Ctrl+click (Command on macOS) chooses
// cards, Shift+click a range, Ctrl+A every video (all pages); while some are
// chosen a tap or a long press toggles a card, the app bar counts them and
// removes them at once (also Delete), and Escape or the back control lets
// them go.
NavigationPage {
    id: details
    objectName: "playlistDetails"

    // Its inputs: the playlist's id, and its title (the page's title,
    // shown in the app bar).
    required property real playlistId
    // The playlist's picture, where the screen that opened this one knew it:
    // the Edit form starts from it.
    property url thumbnail

    readonly property CatalogService catalog: PlatformServices.catalog
    readonly property PagedListModel videos: (catalog?.videos(playlistId) ?? null) as PagedListModel
    readonly property UploadListModel uploads: (catalog?.uploads ?? null) as UploadListModel
    // The video picked last; none until the first pick.
    property url videoFile

    SelectionSet { id: selection }
    readonly property bool selecting: selection.count > 0

    // Escape first lets the chosen cards go; then the back rule of the shell.
    backHandler: function (answer) {
        const selecting = details.selecting;
        selection.clear();
        answer(!selecting);
    }

    // While cards are chosen, Delete asks about them all, wherever the focus is.
    Shortcut {
        sequence: "Delete"
        enabled: details.visible && details.selecting
        onActivated: details.askRemoval(selection.ids(), "")
    }

    Shortcut {
        sequence: "Ctrl+A"
        enabled: details.visible
        onActivated: if (details.videos)
            selection.selectAll(details.videos, "video")
    }

    function getvideo(): void {
        const picker = PlatformServices.picker;
        if (!picker) {
            console.warn("No picker on this host; cannot pick a video.");
            return;
        }
        const reply = picker.pick(PickerService.Video, details, PickerService.SeveralFiles);
        reply.finished.connect(details, function () {
            if (reply.error !== "") {
                console.warn("Picking a video failed:", reply.error);
                return;
            }
            if (reply.files.length > 1) {
                details.sendFiles(reply.files);
                return;
            }
            if (String(reply.file) === "")
                return; // cancelled
            details.videoFile = reply.file;
            details.findNavigator()?.pushPage(Pages.selectedVideo,
                                              { file: details.videoFile, playlistId: details.playlistId });
        });
    }

    // Sends files chosen together (dropped, or picked several at once) to
    // this playlist; one notice names those left out and why.
    function sendFiles(urls: var): void {
        const notice = VideoBatch.send(details.catalog, details.playlistId, urls);
        if (notice !== "")
            NoticeBoard.post(notice);
    }

    function play(file: url): void {
        if (String(file) !== "")
            details.findNavigator()?.pushPage(Pages.selectedVideo, { file: file });
    }

    // Asks once before removing the entries of ids; title names the only one.
    function askRemoval(ids: var, title: string): void {
        const question = removalQuestion.createObject(details, { entryIds: ids, videoTitle: title }) as Alert;
        question.open();
    }

    // Puts a video at index of the playlist's order; the card shows there at
    // once and goes back, with a notice saying why, when the move is not made.
    function move(entryId: real, title: string, index: int): void {
        const reply = details.catalog?.moveVideo(details.playlistId, entryId, index);
        if (!reply)
            return;
        reply.finished.connect(NoticeBoard, function () {
            if (reply.outcome !== CatalogReply.Done)
                NoticeBoard.post("Could not move " + title + ": " + reply.reason);
        });
    }

    function remove(ids: var, title: string): void {
        const several = ids.length > 1;
        const reply = several ? details.catalog?.removeVideos(details.playlistId, ids)
                              : details.catalog?.removeVideo(details.playlistId, ids[0]);
        NoticeBoard.followRemoval(reply, several ? ids.length + " videos" : title, several);
        selection.clear();
    }

    // Whether an upload belongs on this grid: one into this playlist that
    // is under way or failed (a done one is a video card by now).
    function showsUpload(job: UploadJob, playlistId: real): bool {
        return job !== null && playlistId === details.playlistId
                && (job.state === UploadJob.Queued || job.state === UploadJob.Running || job.state === UploadJob.Failed);
    }

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: details.selecting ? selection.count + " selected" : details.title
        onBackTapped: details.selecting ? selection.clear() : details.findNavigator()?.popPage()

        BarIconButton {
            id: moreButton
            objectName: "moreButton"
            visible: !details.selecting
            iconName: "more_vert"
            Accessible.name: "More"
            onClicked: playlistMenu.popup(moreButton, 0, moreButton.height)
        }
        BarIconButton {
            objectName: "removeSelectedButton"
            visible: details.selecting
            iconName: "delete"
            Accessible.name: "Remove"
            onClicked: details.askRemoval(selection.ids(), "")
        }
    }

    // The playlist's own menu.
    Menu {
        id: playlistMenu
        objectName: "playlistMenu"
        MenuItem {
            objectName: "editItem"
            text: "Edit"
            onTriggered: details.findNavigator()?.pushPage(Pages.createPlaylist, {
                playlistId: details.playlistId,
                currentTitle: details.title,
                thumbnailFile: details.thumbnail,
                savedHandler: (title, thumbnail) => {
                    details.title = title;
                    if (String(thumbnail) !== "")
                        details.thumbnail = thumbnail;
                }
            })
        }
    }

    Component {
        id: removalQuestion
        Alert {
            id: question
            objectName: "removalQuestion"
            required property var entryIds
            required property string videoTitle
            message: question.entryIds.length > 1
                     ? "Are you sure you want to remove " + question.entryIds.length + " videos from playlist?"
                     : "Are you sure you want to remove video from playlist?"
            confirmColor: ColorConstants.red
            onConfirm: {
                details.remove(question.entryIds, question.videoTitle);
                question.close();
            }
        }
    }

    // A card's menu: play it (where it can be played) or remove it.
    ItemMenu {
        id: cardMenu
        property real entryId: 0
        property string videoTitle: ""
        property url videoFile
        onOpenChosen: details.play(cardMenu.videoFile)
        onRemoveChosen: details.askRemoval([cardMenu.entryId], cardMenu.videoTitle)
    }

    // The cards, a row of them per list row: a ListView hands the rows that
    // scroll out to the ones that scroll in, where Qt 6.4's GridView makes
    // every card anew, a screen of them a frame when the grid scrolls fast.
    ListView {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        // Two columns up to a phone's width; wider, as many more as keep a
        // card no wider than a phone's card (maxCardWidth).
        readonly property real maxCardWidth: 240
        readonly property int columns: Math.max(2, Math.ceil(width / maxCardWidth))
        // Rounded down a little so that the view fits exactly columns cells in a row.
        readonly property real cellWidth: Math.floor(width / columns * 1000) / 1000
        readonly property real cellHeight: cellWidth * 6 / 5
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        model: CardRowsModel {
            id: cardRows
            sourceModel: details.videos
            columns: grid.columns
        }
        reuseItems: true
        // How many cards there are (the view's count is its rows).
        readonly property int cardCount: cardRows.cardCount

        FocusedItem {
            id: focusedCard
            view: grid
        }

        // The first card of the top row, as last laid out: another width
        // lays the cards out in other rows, and the view then starts from
        // that card's row instead of the first.
        property int topCard: 0
        property int laidColumns: columns
        property real laidCellHeight: cellHeight
        onContentYChanged: {
            if (laidColumns === columns && laidCellHeight === cellHeight)
                topCard = Math.max(0, Math.floor(contentY / cellHeight)) * columns;
        }
        // Once the rows are laid out again for the new width.
        onCellHeightChanged: relaidOut.restart()
        Timer {
            id: relaidOut
            interval: 0
            onTriggered: grid.showTopCard()
        }
        function showTopCard(): void {
            laidColumns = columns;
            laidCellHeight = cellHeight;
            if (topCard > 0 && cardCount > 0)
                positionViewAtIndex(cardRows.rowOfCard(Math.min(topCard, cardCount - 1)), ListView.Beginning);
        }

        // The card at a point of the view's content, or -1.
        function cardIndexAt(x: real, y: real): int {
            if (x < 0 || y < 0 || x >= columns * cellWidth)
                return -1;
            const at = Math.floor(y / cellHeight) * columns + Math.floor(x / cellWidth);
            return at < cardCount ? at : -1;
        }

        // A card being dragged: where it was and where it would land
        // (indexes of the model), -1 when none is.
        property int dragFrom: -1
        property int dragTo: -1
        property real dragEntryId: 0
        property string dragTitle
        // The pointer, in the view's coordinates, and the view's scroll
        // when the drag began, so the card stays under the pointer as the
        // view scrolls beneath it.
        property point dragPoint
        property real dragStartContentY: 0
        readonly property real scrollEdge: 48

        function startDrag(index: int, entryId: real, title: string, scenePoint: point): void {
            dragStartContentY = contentY;
            dragEntryId = entryId;
            dragTitle = title;
            dragPoint = mapFromItem(null, scenePoint.x, scenePoint.y);
            dragFrom = index;
            dragTo = index;
        }
        function dragAt(scenePoint: point): void {
            dragPoint = mapFromItem(null, scenePoint.x, scenePoint.y);
            aimDrag();
        }
        function aimDrag(): void {
            const x = Math.max(0, Math.min(width - 1, dragPoint.x)) + contentX;
            const y = dragPoint.y + contentY;
            const at = cardIndexAt(x, y);
            // Above the first card (on the uploads) is the start; past the
            // last one, the end.
            dragTo = at >= 0 ? at : (y < 0 ? 0 : cardCount - 1);
        }
        function endDrag(): void {
            const from = dragFrom;
            const to = dragTo;
            dragFrom = -1;
            dragTo = -1;
            if (from >= 0 && to >= 0 && from !== to)
                details.move(dragEntryId, dragTitle, to);
        }

        // Near the top or bottom edge, a drag scrolls the view.
        Timer {
            interval: 16
            repeat: true
            running: grid.dragFrom >= 0
                     && (grid.dragPoint.y < grid.scrollEdge || grid.dragPoint.y > grid.height - grid.scrollEdge)
            onTriggered: {
                const step = grid.dragPoint.y < grid.scrollEdge ? -12 : 12;
                const top = grid.originY - grid.topMargin;
                const bottom = Math.max(top, grid.originY + grid.contentHeight + grid.bottomMargin - grid.height);
                grid.contentY = Math.max(top, Math.min(bottom, grid.contentY + step));
                grid.aimDrag();
            }
        }

        // Where a dragged card would land: a bar at the side of the card it
        // would take the place of, facing the way it moves.
        Rectangle {
            objectName: "dropIndicator"
            parent: grid.contentItem
            z: 3
            visible: grid.dragFrom >= 0 && grid.dragTo >= 0 && grid.dragTo !== grid.dragFrom
            readonly property int column: grid.dragTo % grid.columns
            readonly property int row: Math.floor(grid.dragTo / grid.columns)
            width: 4
            height: grid.cellHeight - 6
            radius: 2
            x: Math.max(0, Math.min(grid.width - width,
                                    (column + (grid.dragTo > grid.dragFrom ? 1 : 0)) * grid.cellWidth - width / 2))
            y: row * grid.cellHeight + 6
            color: ColorConstants.active
        }

        topMargin: uploadCards.height
        // A view resting at its start stays there as cards come and go,
        // so a video just sent shows at once.
        property real marginBefore: 0
        onTopMarginChanged: {
            if (contentY <= -marginBefore + 1)
                contentY = -topMargin;
            marginBefore = topMargin;
        }

        // The uploads into this playlist, at the grid's start: they ride
        // on the grid's content, in the margin above its first row.
        Flow {
            id: uploadCards
            objectName: "uploadCards"
            parent: grid.contentItem
            y: -height
            width: grid.width

            Repeater {
                model: details.uploads

                // Its job comes from the model's "job" role.
                UploadCard {
                    objectName: "uploadCard"
                    required property real playlistId
                    width: grid.cellWidth
                    height: grid.cellHeight
                    visible: details.showsUpload(job, playlistId)
                    onDismissed: {
                        if (job.state === UploadJob.Failed)
                            details.uploads.dismiss(job);
                        else
                            job.cancel();
                    }
                }
            }
        }

        delegate: Item {
            id: cardRow

            required property int index
            // This row's cards, each with its video's roles and its index
            // in the model.
            required property var cards

            // A row the view keeps for reuse (its index -1: the view does not
            // always say when it pools one whose cards were removed) stays
            // in the scene, only culled: hidden, no search for cards, focus
            // or accessibility finds it.
            visible: cardRow.index >= 0
            width: grid.width
            height: grid.cellHeight
            // A dragged card passes over the rows around it.
            z: grid.dragFrom >= 0 && cardRows.rowOfCard(grid.dragFrom) === cardRow.index ? 2 : 0
            ListView.onReused: {
                // Qt 6.4 asks the model for its next page when it makes a row
                // for the last one loaded, not when it reuses one.
                if (cardRow.index === grid.count - 1)
                    details.videos?.fetchMore(details.videos.index(-1, -1));
            }

            Repeater {
                model: grid.columns

                delegate: ItemDelegate {
                    id: cell
                    objectName: "videoCell"

                    // Its column in the row.
                    required property int index
                    readonly property var card: cardRow.cards[cell.index] ?? null
                    // Past the last card, or in a row kept for reuse, there is none.
                    visible: cell.card !== null
                    readonly property int cardIndex: cell.card?.index ?? -1
                    readonly property real id: cell.card?.id ?? 0
                    readonly property string title: cell.card?.title ?? ""
                    readonly property url thumbnail: cell.card?.thumbnail ?? ""
                    readonly property url file: cell.card?.file ?? ""
                    // Deleted or private by now: greyed, still removable.
                    readonly property bool unavailable: cell.card?.unavailable ?? false
                    // Its picture is on this machine (see the picture below).
                    readonly property bool readDimmed: String(cell.thumbnail).startsWith("file:")

                    x: cell.index * grid.cellWidth
                    width: grid.cellWidth
                    height: grid.cellHeight
                    padding: 0
                    background: DeferredRipple { control: cell }
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: cell.title
                    // Whether it is one of the cards chosen.
                    readonly property bool selected: selection.has(cell.id)
                    Accessible.selected: cell.selected
                    onClicked: {
                        const modifiers = cell.pressModifiers;
                        cell.pressModifiers = Qt.NoModifier;
                        if (!selection.click(cell.id, cell.cardIndex, modifiers, details.videos))
                            details.play(cell.file);
                    }
                    onCanceled: cell.pressModifiers = Qt.NoModifier
                    // The row shows another video in this card now.
                    onCardIndexChanged: cell.pressModifiers = Qt.NoModifier
                    onActiveFocusChanged: focusedCard.focusChanged(cell, cell.id)
                    onIdChanged: focusedCard.shown(cell, cell.id)
                    onPressAndHold: if (!selection.hold(cell.id, cell.cardIndex))
                        details.askRemoval([cell.id], cell.title)
                    Keys.onDeletePressed: details.askRemoval([cell.id], cell.title)
                    // The Menu key or Shift+F10 opens the card's menu;
                    // Ctrl+Shift+Left/Right (Command on macOS) moves the card one place.
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                            cell.openMenu(Qt.point(16, 16));
                            event.accepted = true;
                            return;
                        }
                        const step = event.key === Qt.Key_Left ? -1 : event.key === Qt.Key_Right ? 1 : 0;
                        const wanted = Qt.ControlModifier | Qt.ShiftModifier;
                        if (step === 0 || (event.modifiers & ~Qt.KeypadModifier) !== wanted)
                            return;
                        event.accepted = true;
                        const to = cell.cardIndex + step;
                        if (to < 0 || to >= grid.cardCount)
                            return;
                        // The focus goes with the video to its new place
                        // (focusedCard).
                        details.move(cell.id, cell.title, to);
                    }

                    function openMenu(at: point): void {
                        cardMenu.entryId = cell.id;
                        cardMenu.videoTitle = cell.title;
                        cardMenu.videoFile = cell.file;
                        cardMenu.openAt(cell, at);
                    }

                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (eventPoint, button) => cell.openMenu(eventPoint.position)
                    }
                    // Ctrl or Shift, when held at the press of a click, which clicked
                    // does not tell; the watchers only look, the click stays the row's.
                    property int pressModifiers: Qt.NoModifier
                    TapHandler {
                        id: ctrlWatch
                        acceptedModifiers: Qt.ControlModifier
                        onPressedChanged: if (ctrlWatch.pressed)
                            cell.pressModifiers = Qt.ControlModifier
                    }
                    TapHandler {
                        id: shiftWatch
                        acceptedModifiers: Qt.ShiftModifier
                        onPressedChanged: if (shiftWatch.pressed)
                            cell.pressModifiers = Qt.ShiftModifier
                    }

                    // The dragged card follows the pointer over the others.
                    z: mover.active ? 2 : 0
                    transform: Translate {
                        x: mover.active ? mover.activeTranslation.x : 0
                        y: mover.active ? mover.activeTranslation.y + grid.contentY - grid.dragStartContentY : 0
                    }
                    // With a mouse, a press that moves past the drag distance drags
                    // the card (the handler takes the press over from the view and
                    // the card); a touch screen keeps scrolling and the long press.
                    DragHandler {
                        id: mover
                        target: null
                        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                        acceptedButtons: Qt.LeftButton
                        onActiveChanged: {
                            if (active)
                                grid.startDrag(cell.cardIndex, cell.id, cell.title, centroid.scenePosition);
                            else
                                grid.endDrag();
                        }
                        onCentroidChanged: if (active)
                            grid.dragAt(centroid.scenePosition)
                    }
                    // Tab may reach a card out of sight.
                    onVisualFocusChanged: if (visualFocus)
                        grid.positionViewAtIndex(cardRows.rowOfCard(cell.cardIndex), ListView.Contain)

                    // Whether its picture, on this machine, could not be read:
                    // the picture tells it, as an id inside the content would
                    // undo the content's deferred making.
                    property bool pictureFailed: false

                    contentItem: VideoCard {
                        opacity: cell.unavailable ? 0.4 : 1
                        // Also while the picture loads (a frame or so, as it
                        // scrolls in): a card that toggled its corners at every
                        // reuse would draw them in most frames of a scroll.
                        contentRounded: cell.readDimmed && !cell.pictureFailed

                        // The picture is dimmed by 12 %, as a 12 % black overlay
                        // would dim it. One on this machine comes so, and opaque,
                        // from the dimmed reader: a scrolling grid draws it as it
                        // is. One from the network is drawn at 88 % over the black
                        // box (one blended pass over the card, where the overlay
                        // costs two), or under the overlay on a card greyed whole.
                        ContentPicture {
                            objectName: "picture"
                            anchors.fill: parent
                            opacity: cell.readDimmed || cell.unavailable ? 1 : 0.88
                            Accessible.name: cell.title
                            // One on this machine comes with the card's corners.
                            source: cell.readDimmed
                                    ? "image://dimmed/corners/" + Math.round(Assets.cardCornerRadius * Screen.devicePixelRatio)
                                      + "/" + cell.thumbnail
                                    : cell.thumbnail
                            onCannotShowChanged: cell.pictureFailed = cannotShow
                            placeholderColor: ColorConstants.black
                            placeholderIcon: ""
                        }
                        // Square: the card's corners are drawn over it.
                        Rectangle {
                            objectName: "overlay"
                            anchors.fill: parent
                            visible: cell.unavailable && !cell.readDimmed
                            color: Qt.rgba(0, 0, 0, 0.12)
                        }
                        AppIcon {
                            objectName: "playIcon"
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 20
                            visible: !cell.unavailable
                            name: "play_arrow"
                            size: 35
                            color: ColorConstants.white
                        }
                        Label {
                            objectName: "unavailableTitle"
                            anchors.centerIn: parent
                            width: parent.width - 24
                            visible: cell.unavailable
                            // Laid out only where shown: a reused card would wrap
                            // its hidden title again at every scroll.
                            text: cell.unavailable ? cell.title : ""
                            color: ColorConstants.white
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }

                    SelectionMark {
                        anchors.fill: parent
                        anchors.topMargin: 6
                        anchors.rightMargin: 6
                        radius: 8
                        visible: cell.selected
                    }

                    FocusRing { control: cell }
                }
            }
        }
    }

    EmptyState {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: grid.cardCount === 0 && details.videos?.loaded === true && uploadCards.height === 0
        message: "No videos yet"
        hint: "Press the add button to send the first one."
    }

    // Video files dragged from the desktop, lit up while one can be sent.
    FileDropArea {
        objectName: "videoDrop"
        anchors.fill: parent
        kind: PickerService.Video
        hint: "Drop videos to send them to " + details.title
        onFilesDropped: urls => details.sendFiles(urls)
    }

    RoundButton {
        id: addButton
        objectName: "addVideoButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + 40
        width: 56
        height: 56
        Material.background: ColorConstants.white
        Material.elevation: 5
        Accessible.name: "Add video"
        onClicked: details.getvideo()
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "add"
                color: ColorConstants.black
            }
        }

        FocusRing { control: addButton; radius: 28 }
    }
}
