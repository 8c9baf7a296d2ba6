pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvell

// The administrator's dashboard: greeting, live badge, the latest
// playlists, the no-video animation and a strip of video slots. All fixed
// placeholder content; nothing here reacts to taps.
NavigationPage {
    id: home
    objectName: "home"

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
                    text: "Dashboard"
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: ColorConstants.black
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

                Rectangle {
                    objectName: "liveBadge"
                    implicitWidth: live.implicitWidth + 24
                    implicitHeight: live.implicitHeight + 8
                    radius: 8
                    color: "transparent"
                    border.color: ColorConstants.active
                    border.width: 1

                    Label {
                        id: live
                        anchors.centerIn: parent
                        text: "LIVE"
                        color: ColorConstants.red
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
                        Label {
                            text: "see all"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: ColorConstants.black
                        }
                    }

                    Repeater {
                        model: 5

                        PlaylistRow {
                            objectName: "playlistRow"
                            Layout.preferredWidth: 0.3 * home.screenWidth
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

                    NoVideo {
                        objectName: "noVideo"
                        Layout.fillWidth: true
                        screenHeight: home.screenHeight
                    }

                    ListView {
                        id: strip
                        objectName: "videoStrip"
                        readonly property int slotWidth: 180
                        // As wide as its items need, at most the column.
                        Layout.preferredWidth: Math.min(count * slotWidth, rightColumn.width)
                        Layout.preferredHeight: 200
                        orientation: ListView.Horizontal
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        model: 5
                        delegate: Rectangle {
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
