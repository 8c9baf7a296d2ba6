pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The administrator's dashboard: greeting, live badge, the five playlists
// changed last, the latest video (the no-video animation while there is
// none) and a strip with the five videos added last. Only "see all" reacts
// to taps (and to Enter or Space once Tab reaches it): it opens the
// playlists.
NavigationPage {
    id: home
    objectName: "home"
    title: "Dashboard"

    readonly property CatalogService catalog: PlatformServices.catalog
    readonly property PagedListModel latestVideos: (catalog?.latestVideos ?? null) as PagedListModel
    // The latest video's row, while there is one.
    readonly property var latestVideo: latestVideos && latestVideos.count > 0 ? latestVideos.get(0) : null

    // Asks whether a live is on the air as the dashboard shows, then every
    // minute while it stays shown.
    Timer {
        objectName: "liveCheck"
        interval: 60000
        repeat: true
        triggeredOnStart: true
        running: home.visible && home.catalog !== null
        onTriggered: home.catalog?.checkLive()
    }

    // Opens the Playlist tab: in the shell showing this page, or in a new
    // shell when the page was shown on its own.
    function seeAll(): void {
        TabSelection.selectedTabIndex = 1;
        for (let item = home.parent; item; item = item.parent) {
            const shell = item as BottomBarTab;
            if (shell) {
                shell.rebuild();
                return;
            }
        }
        home.findNavigator()?.pushPage(Pages.bottomBarTab, {});
    }

    // Every fraction below is of the window's current size.
    readonly property real screenWidth: Window.width
    readonly property real screenHeight: Window.height

    background: Rectangle { color: ColorConstants.white }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 2 * content.y
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 0.03 * home.screenWidth
            y: 0.01 * home.screenHeight
            width: scroller.width - 2 * x
            spacing: 16

            // Logo, title midway between the logo and the row's end.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(35, title.implicitHeight)

                Image {
                    objectName: "headerLogo"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 35
                    height: 35
                    source: Assets.mainLogo
                    sourceSize.width: 70
                    sourceSize.height: 70
                    fillMode: Image.PreserveAspectFit
                }

                Label {
                    id: title
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    x: 35 + (parent.width - 35 - implicitWidth) / 2
                    text: home.title
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: ColorConstants.black
                }

                UploadsButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            RowLayout {
                Layout.fillWidth: true

                ColumnLayout {
                    spacing: 0

                    Label {
                        text: "WELCOME ADMIN!"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: ColorConstants.black
                    }
                    Label {
                        objectName: "greeting"
                        text: "Good Morning"
                        font.pixelSize: 14
                        color: ColorConstants.active
                    }
                }

                Item { Layout.fillWidth: true }

                // Greyed while the backend says none of the user's lives
                // is on the air.
                Rectangle {
                    id: liveBadge
                    objectName: "liveBadge"
                    readonly property bool offAir: home.catalog?.live === CatalogService.OffAir
                    implicitWidth: liveText.implicitWidth + 24
                    implicitHeight: liveText.implicitHeight + 8
                    radius: 8
                    color: "transparent"
                    border.color: offAir ? Qt.rgba(0, 0, 0, 0.26) : ColorConstants.active
                    border.width: 1

                    Label {
                        id: liveText
                        objectName: "liveText"
                        anchors.centerIn: parent
                        text: "LIVE"
                        color: liveBadge.offAir ? Qt.rgba(0, 0, 0, 0.38) : ColorConstants.red
                    }
                }
            }

            // Two columns at the row's two ends, both from the top.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(leftColumn.implicitHeight, rightColumn.implicitHeight)

                ColumnLayout {
                    id: leftColumn
                    objectName: "leftColumn"
                    width: 0.3 * home.screenWidth
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true

                        Label {
                            text: "Latest Playlist"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: ColorConstants.black
                        }
                        Item { Layout.fillWidth: true }
                        TextLink {
                            objectName: "seeAll"
                            text: "see all"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.Button
                            onClicked: home.seeAll()
                        }
                    }

                    // The first five rows of the playlists, which come most
                    // recently changed first. A view that does not scroll
                    // makes only the rows it shows.
                    ListView {
                        id: latestPlaylists
                        objectName: "latestPlaylists"
                        readonly property int rowHeight: 72
                        Layout.preferredWidth: 0.3 * home.screenWidth
                        Layout.preferredHeight: Math.min(count, 5) * rowHeight
                        interactive: false
                        cacheBuffer: 0
                        model: home.catalog?.playlists ?? null

                        // Its title, subtitle and thumbnail come from the
                        // model's roles of those names.
                        delegate: PlaylistRow {
                            objectName: "playlistRow"
                            required property int index
                            // The view may make a row just past its end.
                            visible: index < 5
                            width: 0.3 * home.screenWidth
                            height: latestPlaylists.rowHeight
                            Rectangle {
                                width: 32
                                height: 32
                                radius: 16
                                color: ColorConstants.black

                                AppIcon {
                                    anchors.centerIn: parent
                                    name: "play_arrow"
                                    color: ColorConstants.white
                                    size: 20
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    id: rightColumn
                    objectName: "rightColumn"
                    anchors.right: parent.right
                    width: 0.6 * home.screenWidth
                    spacing: 0

                    // The animation until the catalog holds a video, then
                    // the latest one in its place, at the same size.
                    NoVideo {
                        id: noVideo
                        objectName: "noVideo"
                        Layout.fillWidth: true
                        screenHeight: home.screenHeight
                        visible: home.latestVideo === null
                    }

                    Item {
                        objectName: "latestVideo"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 0.6 * home.screenHeight
                        visible: home.latestVideo !== null

                        ContentPicture {
                            objectName: "latestPicture"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(parent.width, 7 * home.screenHeight)
                            height: parent.height
                            source: home.latestVideo?.thumbnail ?? ""
                            Accessible.name: home.latestVideo?.title ?? ""
                            placeholderColor: ColorConstants.black
                            placeholderIcon: ""
                        }
                        Label {
                            objectName: "latestTitle"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            padding: 8
                            text: home.latestVideo?.title ?? ""
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: ColorConstants.white
                            background: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
                        }
                    }

                    // Five slots: the videos added last, then black ones.
                    Flickable {
                        id: strip
                        objectName: "videoStrip"
                        readonly property int slotWidth: 180
                        readonly property int slots: 5
                        // As wide as its items need, at most the column.
                        Layout.preferredWidth: Math.min(slots * slotWidth, rightColumn.width)
                        Layout.preferredHeight: 200
                        contentWidth: slotRow.width
                        contentHeight: 200
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true

                        Row {
                            id: slotRow

                            Repeater {
                                model: home.latestVideos

                                Rectangle {
                                    id: slot
                                    objectName: "videoSlot"
                                    required property url thumbnail
                                    required property string title
                                    width: strip.slotWidth
                                    height: 200
                                    color: ColorConstants.black
                                    border.color: ColorConstants.white
                                    border.width: 1

                                    ContentPicture {
                                        objectName: "slotPicture"
                                        anchors.fill: parent
                                        anchors.margins: 1
                                        source: slot.thumbnail
                                        Accessible.name: slot.title
                                        placeholderColor: ColorConstants.black
                                        placeholderIcon: ""
                                    }
                                }
                            }
                            Repeater {
                                model: Math.max(0, strip.slots - (home.latestVideos?.count ?? 0))

                                Rectangle {
                                    objectName: "videoSlot"
                                    width: strip.slotWidth
                                    height: 200
                                    color: ColorConstants.black
                                    border.color: ColorConstants.white
                                    border.width: 1
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
