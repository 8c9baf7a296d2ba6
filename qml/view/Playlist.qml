pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The administrator's playlists, most recently changed first, loaded page
// by page as the list scrolls: a tap opens a playlist's videos, a long
// press (or Delete) asks before removing it, the add button (or Ctrl+N)
// starts a new playlist. A row's menu (right click, Menu key, Shift+F10)
// opens, edits (also F2) or removes it. The search field (the search icon,
// or Ctrl+F) narrows the list as one types; Escape clears and closes it
// before the back action applies. Ctrl+click (Command on macOS) chooses
// rows, Shift+click a range, Ctrl+A every playlist (all pages); while some
// are chosen a tap or a long press toggles a row, the app bar counts them
// and removes them at once (also Delete), and Escape or the back control
// lets them go. Its back control leads to the dashboard in a new main shell.
NavigationPage {
    id: playlists
    objectName: "playlists"
    title: "Playlists"

    readonly property CatalogService catalog: PlatformServices.catalog
    readonly property PagedListModel rows: (catalog?.playlists ?? null) as PagedListModel
    readonly property string problem: !catalog ? "This app has no catalog to show." : catalog.problem

    background: Rectangle { color: ColorConstants.white }

    // Whether the search field is in the app bar.
    property bool searchOpen: false
    // The words the list is narrowed to, as the catalog was last given them.
    readonly property string searchedWords: catalog?.playlistSearch ?? ""

    SelectionSet { id: selection }
    readonly property bool selecting: selection.count > 0

    header: PageAppBar {
        id: appBar
        title: playlists.selecting ? selection.count + " selected" : playlists.searchOpen ? "" : playlists.title
        uploadsShown: !playlists.searchOpen
        onBackTapped: {
            if (playlists.selecting) {
                selection.clear();
                return;
            }
            TabSelection.selectedTabIndex = 0;
            playlists.findNavigator()?.pushPage(Pages.bottomBarTab, {});
        }

        TextField {
            id: searchField
            objectName: "searchField"
            visible: playlists.searchOpen && !playlists.selecting
            width: Math.max(0, appBar.width - 2 * 56 - 8)
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "Search playlists"
            // The bar's own text colour is the light one of a dark bar.
            color: ColorConstants.black
            placeholderTextColor: Qt.rgba(0, 0, 0, 0.54)
            Accessible.name: "Search playlists"
            selectByMouse: true
            onTextEdited: searchDelay.restart()
            onAccepted: playlists.applySearch()
        }
        BarIconButton {
            id: searchButton
            objectName: "searchButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: !playlists.selecting
            iconName: playlists.searchOpen ? "close" : "search"
            Accessible.name: playlists.searchOpen ? "Close search" : "Search"
            onClicked: playlists.searchOpen ? playlists.closeSearch() : playlists.openSearch()
        }
        BarIconButton {
            objectName: "removeSelectedButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: playlists.selecting
            iconName: "delete"
            Accessible.name: "Remove"
            onClicked: playlists.askRemoval(selection.ids(), "")
        }
    }

    // Words typed in a row make one request, a moment after the last key.
    Timer {
        id: searchDelay
        interval: 150
        onTriggered: playlists.applySearch()
    }

    function applySearch(): void {
        searchDelay.stop();
        if (!playlists.catalog || playlists.catalog.playlistSearch === searchField.text)
            return;
        playlists.catalog.playlistSearch = searchField.text;
        // Other playlists from now on: their list starts at the top. The rows
        // made for the old ones are kept and take the new ones' values.
        list.positionViewAtBeginning();
    }

    function openSearch(): void {
        playlists.searchOpen = true;
        searchField.forceActiveFocus();
    }

    function closeSearch(): void {
        searchDelay.stop();
        searchField.clear();
        playlists.applySearch();
        playlists.searchOpen = false;
        list.forceActiveFocus();
    }

    // Escape first lets the chosen rows go, then closes the search; then
    // the back rule of the shell.
    backHandler: function (answer) {
        if (playlists.selecting) {
            selection.clear();
            answer(false);
            return;
        }
        if (!playlists.searchOpen) {
            answer(true);
            return;
        }
        playlists.closeSearch();
        answer(false);
    }

    // While rows are chosen, Delete asks about them all, wherever the focus is.
    Shortcut {
        sequence: "Delete"
        enabled: playlists.visible && playlists.selecting
        onActivated: playlists.askRemoval(selection.ids(), "")
    }

    Shortcut {
        sequence: "Ctrl+A"
        enabled: playlists.visible && !searchField.activeFocus
        onActivated: if (playlists.rows)
            selection.selectAll(playlists.rows, "playlist")
    }

    // The dashboard shows the same rows: it gets them all back.
    Component.onDestruction: {
        if (playlists.catalog)
            playlists.catalog.playlistSearch = "";
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: playlists.visible
        onActivated: playlists.openSearch()
    }

    function openEdit(id: int, title: string, thumbnail: url): void {
        playlists.findNavigator()?.pushPage(Pages.createPlaylist,
                                            { playlistId: id, currentTitle: title, thumbnailFile: thumbnail });
    }

    function openDetails(id: int, title: string, thumbnail: url): void {
        playlists.findNavigator()?.pushPage(Pages.detailsPlaylist, { playlistId: id, title: title, thumbnail: thumbnail });
    }

    ItemMenu {
        id: rowMenu
        canEdit: true
        property int playlistId: 0
        property string playlistTitle: ""
        property url playlistThumbnail
        onOpenChosen: playlists.openDetails(rowMenu.playlistId, rowMenu.playlistTitle, rowMenu.playlistThumbnail)
        onEditChosen: playlists.openEdit(rowMenu.playlistId, rowMenu.playlistTitle, rowMenu.playlistThumbnail)
        onRemoveChosen: playlists.askRemoval([rowMenu.playlistId], rowMenu.playlistTitle)
    }

    function openCreate(): void {
        playlists.findNavigator()?.pushPage(Pages.createPlaylist, {});
    }

    // Only while this screen is the one shown (a modal question blocks it).
    // Ctrl is the Command key on macOS.
    Shortcut {
        sequence: "Ctrl+N"
        enabled: playlists.visible
        onActivated: playlists.openCreate()
    }

    // Asks once before removing the playlists of ids; title names the only one.
    function askRemoval(ids: var, title: string): void {
        const question = removalQuestion.createObject(playlists, { playlistIds: ids, playlistTitle: title }) as Alert;
        question.open();
    }

    function remove(ids: var, title: string): void {
        const several = ids.length > 1;
        const reply = several ? playlists.catalog?.removePlaylists(ids) : playlists.catalog?.removePlaylist(ids[0]);
        // The notice outlives this screen, so the answer is heard even if
        // the user has moved on.
        NoticeBoard.followRemoval(reply, several ? ids.length + " playlists" : title, several);
        selection.clear();
    }

    Component {
        id: removalQuestion
        Alert {
            id: question
            required property var playlistIds
            required property string playlistTitle
            message: question.playlistIds.length > 1
                     ? "Are you sure you want to remove " + question.playlistIds.length + " playlists?"
                     : "Are you sure you want to remove playlist?"
            confirmColor: ColorConstants.red
            onConfirm: {
                playlists.remove(question.playlistIds, question.playlistTitle);
                question.close();
            }
        }
    }

    ListView {
        id: list
        objectName: "playlistList"
        anchors.fill: parent
        visible: playlists.problem === ""
        clip: true
        model: playlists.rows
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}

        FocusedItem {
            id: focusedRow
            view: list
        }

        delegate: ItemDelegate {
            id: rowDelegate
            objectName: "playlistRow"

            required property int index
            // A row the view keeps for reuse (its index -1: the view does not
            // always say when it pools one) stays in the scene, only culled:
            // hidden, no search for rows, focus or accessibility finds it.
            visible: rowDelegate.index >= 0
            required property int id
            required property string title
            required property string subtitle
            required property url thumbnail

            width: ListView.view.width
            padding: 0
            background: DeferredRipple { control: rowDelegate }
            leftPadding: 16
            rightPadding: 16
            focusPolicy: Qt.StrongFocus
            Accessible.name: rowDelegate.title
            // Whether it is one of the rows chosen.
            readonly property bool selected: selection.has(rowDelegate.id)
            Accessible.selected: rowDelegate.selected
            Keys.onDeletePressed: playlists.askRemoval([rowDelegate.id], rowDelegate.title)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_F2) {
                    playlists.openEdit(rowDelegate.id, rowDelegate.title, rowDelegate.thumbnail);
                    event.accepted = true;
                } else if (event.key === Qt.Key_Menu
                           || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                    rowDelegate.openMenu(Qt.point(16, rowDelegate.height / 2));
                    event.accepted = true;
                }
            }

            function openMenu(at: point): void {
                rowMenu.playlistId = rowDelegate.id;
                rowMenu.playlistTitle = rowDelegate.title;
                rowMenu.playlistThumbnail = rowDelegate.thumbnail;
                rowMenu.openAt(rowDelegate, at);
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (eventPoint, button) => rowDelegate.openMenu(eventPoint.position)
            }
            // Ctrl or Shift, when held at the press of a click, which clicked
            // does not tell; the watchers only look, the click stays the row's.
            property int pressModifiers: Qt.NoModifier
            TapHandler {
                id: ctrlWatch
                acceptedModifiers: Qt.ControlModifier
                onPressedChanged: if (ctrlWatch.pressed)
                    rowDelegate.pressModifiers = Qt.ControlModifier
            }
            TapHandler {
                id: shiftWatch
                acceptedModifiers: Qt.ShiftModifier
                onPressedChanged: if (shiftWatch.pressed)
                    rowDelegate.pressModifiers = Qt.ShiftModifier
            }
            onActiveFocusChanged: focusedRow.focusChanged(rowDelegate, rowDelegate.id)
            onIdChanged: focusedRow.shown(rowDelegate, rowDelegate.id)
            // Tab may reach a row out of sight.
            onVisualFocusChanged: if (visualFocus)
                list.positionViewAtIndex(rowDelegate.index, ListView.Contain)
            onClicked: {
                const modifiers = rowDelegate.pressModifiers;
                rowDelegate.pressModifiers = Qt.NoModifier;
                if (!selection.click(rowDelegate.id, rowDelegate.index, modifiers, playlists.rows))
                    playlists.openDetails(rowDelegate.id, rowDelegate.title, rowDelegate.thumbnail);
            }
            onCanceled: rowDelegate.pressModifiers = Qt.NoModifier
            // The view shows another playlist in this row now.
            ListView.onReused: {
                rowDelegate.pressModifiers = Qt.NoModifier;
                // Qt 6.4 asks the model for its next page when it makes a row
                // for the last one loaded, not when it reuses one.
                if (rowDelegate.index === list.count - 1)
                    playlists.rows?.fetchMore(playlists.rows.index(-1, -1));
            }
            onPressAndHold: if (!selection.hold(rowDelegate.id, rowDelegate.index))
                playlists.askRemoval([rowDelegate.id], rowDelegate.title)

            contentItem: PlaylistRow {
                title: rowDelegate.title
                subtitle: rowDelegate.subtitle
                thumbnail: rowDelegate.thumbnail

                AppIcon {
                    name: "playlist_play"
                    color: ColorConstants.black
                }
            }

            SelectionMark {
                anchors.fill: parent
                visible: rowDelegate.selected
                markMargin: 4
            }

            FocusRing { control: rowDelegate; radius: 0 }
        }
    }

    // No playlist yet, or none with the words searched: what to do about it.
    EmptyState {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: playlists.problem === "" && playlists.rows !== null && playlists.rows.loaded && playlists.rows.count === 0
        message: playlists.searchedWords.trim() === "" ? "No playlists yet"
                                                       : "No playlist matches \u201c" + playlists.searchedWords.trim() + "\u201d"
        hint: playlists.searchedWords.trim() === "" ? "Press the add button to create the first one."
                                                    : "Try other words, or close the search to see them all."
    }

    // The catalog cannot be used: why, and a way to try again.
    ColumnLayout {
        objectName: "problemState"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: playlists.problem !== ""
        spacing: 12

        Label {
            objectName: "problemText"
            Layout.fillWidth: true
            text: playlists.problem
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: ColorConstants.black
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: playlists.catalog !== null
            text: "Retry"
            onClicked: playlists.catalog?.retry()
        }
    }

    RoundButton {
        id: addButton
        objectName: "addPlaylistButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + 40
        width: 56
        height: 56
        Material.background: ColorConstants.white
        Material.elevation: 5
        Accessible.name: "New playlist"
        onClicked: playlists.openCreate()
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "playlist_add"
                color: ColorConstants.black
            }
        }

        FocusRing { control: addButton; radius: 28 }
    }
}
