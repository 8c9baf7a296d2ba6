pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvell

// The ring around a control that has keyboard focus from Tab or the
// arrow keys, never from a click. Put it inside the control: it is drawn
// just inside the control's edges, so it takes no room and moves nothing.
Rectangle {
    // The control it shows the focus of, its parent.
    required property T.Control control

    anchors.fill: parent
    radius: 8
    z: 10
    color: "transparent"
    border.color: ColorConstants.active
    border.width: 3
    visible: control.visualFocus
}
