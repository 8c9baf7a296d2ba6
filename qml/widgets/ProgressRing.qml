pragma ComponentBehavior: Bound
import QtQuick

// A circular progress indicator: a faint full circle and, over it, an arc
// from the top, clockwise, for the part done (0 to 1).
Canvas {
    id: ring

    property real progress: 0
    property color color: "white"
    property real lineWidth: 4

    implicitWidth: 48
    implicitHeight: 48
    onProgressChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const context = getContext("2d");
        context.reset();
        const r = Math.min(width, height) / 2 - ring.lineWidth;
        context.lineWidth = ring.lineWidth;
        context.strokeStyle = Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.3);
        context.beginPath();
        context.arc(width / 2, height / 2, r, 0, 2 * Math.PI);
        context.stroke();
        const done = Math.max(0, Math.min(1, ring.progress));
        if (done > 0) {
            context.strokeStyle = ring.color;
            context.beginPath();
            context.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * done);
            context.stroke();
        }
    }
}
