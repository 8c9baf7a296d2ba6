pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material // the Material attached properties
import QtQuick.Controls.Material.impl

// The Material touch ripple behind a list's row or a grid's card, made only
// once the control is first hovered, focused or pressed. A ripple costs far
// more to make and hold than the rest of a row, and most rows of a long
// list are never touched; once made, it stays, so its waves play out.
Item {
    id: background

    required property T.AbstractButton control
    readonly property bool wanted: background.control.down || background.control.visualFocus
                                   || background.control.hovered
    // The ripple, once made.
    property Item ripple: null

    onWantedChanged: if (wanted && !ripple)
        ripple = rippleComponent.createObject(background)

    Component {
        id: rippleComponent

        Ripple {
            anchors.fill: parent
            clip: visible
            anchor: background.control
            pressed: background.control.pressed
            active: background.control.enabled && background.wanted
            color: background.control.Material.rippleColor
        }
    }
}
