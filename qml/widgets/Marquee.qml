pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// One line of text that scrolls itself when it is wider than its strip:
// wait, scroll to the end, wait, jump back to the start; over and over,
// only while it is visible (a hidden one starts its cycle afresh when shown
// again). Text that fits stays still.
Item {
    id: marquee

    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property int pauseDuration: 2000
    property int scrollDuration: 5000

    // How far the text must move to show its end.
    readonly property real overflow: Math.max(0, label.implicitWidth - width)
    readonly property alias scrollPosition: label.x

    implicitHeight: label.implicitHeight
    clip: true

    Label {
        id: label
        objectName: "marqueeText"
        width: implicitWidth
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }

    SequentialAnimation {
        id: cycle
        loops: Animation.Infinite
        running: marquee.overflow > 0 && marquee.visible
        onRunningChanged: if (!running) label.x = 0

        PauseAnimation { duration: marquee.pauseDuration }
        NumberAnimation {
            target: label
            property: "x"
            from: 0
            to: -marquee.overflow
            duration: marquee.scrollDuration
            easing.type: Easing.InQuad
        }
        PauseAnimation { duration: marquee.pauseDuration }
        PropertyAction { target: label; property: "x"; value: 0 }
    }
}
