import QtQuick
import QtTest
import Qt.labs.lottieqt
import Quorvell

TestCase {
    id: testCase
    name: "NoVideo"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: noVideoComponent
        NoVideo {
            width: 800
            screenHeight: 600
        }
    }

    function test_playsForwardsThenBackwardsWithoutEnd() {
        const noVideo = createTemporaryObject(noVideoComponent, testCase);
        tryCompare(noVideo.animation, "status", LottieAnimation.Ready);
        const last = noVideo.animation.endFrame;

        // Watch the frame for three runs: up to the end, down to the start, up again.
        const turns = [];
        let fallingMidway = 0;
        let previous = noVideo.playhead;
        let rising = true;
        const start = Date.now();
        while (Date.now() - start < 6500) {
            wait(50);
            const now = noVideo.playhead;
            if (now !== previous && (now > previous) !== rising) {
                turns.push(previous);
                rising = now > previous;
            }
            if (!rising && now > 0.1 * last && now < 0.9 * last)
                ++fallingMidway;
            previous = now;
        }
        verify(turns.length >= 2, JSON.stringify(turns));
        // It turns at the ends, never in between...
        fuzzyCompare(turns[0], last, 3);
        fuzzyCompare(turns[1], 0, 3);
        // ...and goes back through the frames rather than jumping to the start.
        verify(fallingMidway >= 4, fallingMidway);
    }

    function test_stopsWhileHidden() {
        const noVideo = createTemporaryObject(noVideoComponent, testCase);
        tryCompare(noVideo.animation, "status", LottieAnimation.Ready);
        noVideo.visible = false;
        const frozen = noVideo.playhead;
        // A visible one plays on meanwhile.
        const witness = createTemporaryObject(noVideoComponent, testCase);
        tryCompare(witness.animation, "status", LottieAnimation.Ready);
        const witnessStart = witness.playhead;
        tryVerify(() => Math.abs(witness.playhead - witnessStart) >= 5);
        compare(noVideo.playhead, frozen);
    }
}
