pragma ComponentBehavior: Bound
import QtQuick
import Qt.labs.lottieqt
import Quorvell

// The "no video yet" animation, centred in the width it is given. It asks
// for seven times the window's height in width (bounded by the space it is
// given) and 0.6 times in height; once loaded it plays forwards, then
// backwards, without end, while it is visible.
Item {
    id: noVideo

    required property real screenHeight
    readonly property alias animation: animation
    readonly property alias box: box
    readonly property bool playing: animation.status === LottieAnimation.Ready && noVideo.visible
    readonly property bool playingForward: playing && runElapsed % (2 * animation.runDuration) < animation.runDuration

    // The player's own restart after a finished run is unreliable, so the
    // frames are driven from here, on the shared AnimationClock (one redraw
    // per tick for every animation on screen).
    property real runStart: 0
    readonly property real runElapsed: playing ? AnimationClock.time - runStart : 0
    // The frame shown; it stays where it was while the animation is hidden.
    property real playhead: 0

    function frameAt(elapsed: real): real {
        const run = animation.runDuration;
        if (run <= 0)
            return animation.startFrame;
        const t = elapsed % (2 * run);
        const span = animation.endFrame - animation.startFrame;
        return t < run ? animation.startFrame + span * t / run : animation.endFrame - span * (t - run) / run;
    }

    function followClock(): void {
        if (noVideo.playing) {
            AnimationClock.subscribe(noVideo);
            noVideo.runStart = AnimationClock.time;
        } else {
            AnimationClock.unsubscribe(noVideo);
        }
    }

    implicitHeight: 0.6 * screenHeight
    onPlayingChanged: followClock()
    Component.onCompleted: followClock()
    onRunElapsedChanged: if (playing) playhead = frameAt(runElapsed)
    onPlayheadChanged: {
        const frame = Math.round(playhead);
        if (frame !== animation.shownFrame) {
            animation.shownFrame = frame;
            animation.gotoAndStop(frame);
        }
    }

    // The requested size. The player sizes itself to the animation when it
    // loads (and draws nothing once resized), so it is scaled to fit this
    // box, proportions kept.
    Item {
        id: box
        objectName: "noVideoBox"
        anchors.centerIn: parent
        width: Math.min(7 * noVideo.screenHeight, noVideo.width)
        height: 0.6 * noVideo.screenHeight

        LottieAnimation {
            id: animation
            objectName: "noVideoAnimation"

            property int shownFrame: -1
            readonly property int runDuration: frameRate > 0 ? (endFrame - startFrame) * 1000 / frameRate : 0

            anchors.centerIn: parent
            scale: width > 0 && height > 0 ? Math.min(box.width / width, box.height / height) : 1
            smooth: true
            source: Assets.noVideoAnimation
            autoPlay: false
        }
    }
}
