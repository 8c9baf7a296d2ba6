pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// One line of text that scrolls itself when it is wider than its strip:
// wait, scroll to the end, wait, jump back to the start; over and over,
// only while it is visible (a hidden one starts its cycle afresh when shown
// again). Text that fits stays still. It moves on the shared AnimationClock,
// so all scrolling titles redraw the window together, at the clock's rate.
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
    readonly property bool moving: overflow > 0 && visible

    // The clock's time when the running cycle began.
    property real cycleStart: 0

    // Where the text stands, elapsed ms into a cycle.
    function offsetAt(elapsed: real): real {
        const t = elapsed % (2 * marquee.pauseDuration + marquee.scrollDuration);
        if (t < marquee.pauseDuration)
            return 0;
        if (t >= marquee.pauseDuration + marquee.scrollDuration)
            return -marquee.overflow;
        const progress = (t - marquee.pauseDuration) / marquee.scrollDuration;
        return -marquee.overflow * progress * progress; // eases in
    }

    function followClock(): void {
        if (marquee.moving) {
            AnimationClock.subscribe(marquee);
            marquee.cycleStart = AnimationClock.time;
        } else {
            AnimationClock.unsubscribe(marquee);
        }
    }

    implicitHeight: label.implicitHeight
    // Text that fits draws within the strip: only a wider one needs the clip.
    clip: overflow > 0
    onMovingChanged: followClock()
    Component.onCompleted: followClock()

    Label {
        id: label
        objectName: "marqueeText"
        x: marquee.moving ? marquee.offsetAt(AnimationClock.time - marquee.cycleStart) : 0
        width: implicitWidth
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }
}
