import QtQuick
import QtQuick.Controls.Material

// What scrolling a playlist's grid costs at the least: a bare grid view in
// a window of the same size, as many columns as the app's grid has at that
// width, 5 : 6 cells without spacing, each with a picture of the same size
// from the same file where the app's card puts it. A card of a video that
// can be played shows no text (its title only once the video is gone), so
// neither does a cell here.
ApplicationWindow {
    id: window

    required property int cards
    required property url picture

    width: Math.min(1280, Screen.desktopAvailableWidth)
    height: Math.min(800, Screen.desktopAvailableHeight)
    visible: true
    Material.theme: Material.Light

    ListModel { id: cardModel }
    Component.onCompleted: {
        for (let i = 0; i < window.cards; ++i)
            cardModel.append({ thumbnail: String(window.picture) });
    }

    GridView {
        id: grid
        objectName: "floorView"
        anchors.fill: parent
        // The app's rule: two columns, or as many more as keep a cell at
        // most 240 px wide.
        readonly property int columns: Math.max(2, Math.ceil(width / 240))
        cellWidth: Math.floor(width / columns * 1000) / 1000
        cellHeight: cellWidth * 6 / 5
        model: cardModel
        delegate: Item {
            id: cell
            required property url thumbnail

            width: grid.cellWidth
            height: grid.cellHeight

            // The card's margin at its top and end.
            Image {
                y: 6
                width: cell.width - 6
                height: cell.height - 6
                source: cell.thumbnail
                sourceSize.width: Math.ceil(width)
                sourceSize.height: Math.ceil(height)
                fillMode: Image.PreserveAspectCrop
            }
        }
    }
}
