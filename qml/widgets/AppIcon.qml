pragma ComponentBehavior: Bound
import QtQuick

// A Material icon drawn in one colour.
Image {
    id: icon

    required property string name
    property string iconStyle: "filled" // or "outlined"
    property color color: "black"
    property real size: 24

    width: size
    height: size
    sourceSize.width: Math.ceil(size * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    source: "image://icon/" + iconStyle + "/" + name + "/" + String(color).slice(1)
    fillMode: Image.PreserveAspectFit
}
