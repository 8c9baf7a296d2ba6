pragma ComponentBehavior: Bound
import QtQuick

// Rounds the corners of what lies beneath by painting the background
// colour outside a rounded rectangle of its own size. Clipping in Qt Quick
// is rectangular; this keeps pictures inside rounded boxes without a shader.
Canvas {
    id: corners

    property real radius: 8
    property color background: "white"

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onBackgroundChanged: requestPaint()

    onPaint: {
        const context = getContext("2d");
        const w = width, h = height, r = Math.min(radius, w / 2, h / 2);
        context.reset();
        context.fillStyle = corners.background;
        context.beginPath();
        context.rect(0, 0, w, h);
        context.moveTo(r, 0);
        context.arcTo(w, 0, w, h, r);
        context.arcTo(w, h, 0, h, r);
        context.arcTo(0, h, 0, 0, r);
        context.arcTo(0, 0, w, 0, r);
        context.closePath();
        context.fillRule = Qt.OddEvenFill;
        context.fill();
    }
}
