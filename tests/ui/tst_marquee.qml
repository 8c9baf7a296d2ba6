import QtQuick
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "Marquee"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: marqueeComponent
        Marquee {
            width: 120
            text: "A subtitle much longer than the strip it scrolls in"
        }
    }

    // Samples the text's position every 100 ms for the given time.
    function sample(marquee, ms) {
        const positions = [];
        const start = Date.now();
        while (Date.now() - start < ms) {
            positions.push({ t: Date.now() - start, x: marquee.scrollPosition });
            wait(100);
        }
        return positions;
    }

    function test_cycleWaitsScrollsToTheEndWaitsAndJumpsBack() {
        const marquee = createTemporaryObject(marqueeComponent, testCase);
        verify(marquee.overflow > 0);
        const positions = sample(marquee, 9800);

        // Still for the first pause.
        for (const p of positions.filter(p => p.t < 1800))
            compare(p.x, 0);
        // It reaches the end, and rests there for the second pause.
        const atEnd = positions.filter(p => Math.abs(p.x + marquee.overflow) < 0.5);
        verify(atEnd.length >= 2);
        const rest = atEnd[atEnd.length - 1].t - atEnd[0].t;
        verify(rest >= 1500 && rest <= 2300, "rests at the end for about two seconds: " + rest);
        const firstAtEnd = atEnd[0].t;
        verify(firstAtEnd > 6500 && firstAtEnd < 7600, firstAtEnd);
        // Eases in: the first half of the scroll covers less than half the way.
        const midway = positions.find(p => p.t >= 2000 + 2500);
        verify(-midway.x < marquee.overflow / 2, midway.x);
        // It never runs backwards: the only rise is the jump back to 0.
        let jumps = 0;
        for (let i = 1; i < positions.length; ++i) {
            if (positions[i].x > positions[i - 1].x) {
                compare(positions[i].x, 0);
                ++jumps;
            }
        }
        compare(jumps, 1);
        verify(positions[positions.length - 1].t > 9000);
        compare(positions[positions.length - 1].x, 0);
    }

    function test_textThatFitsStaysStill() {
        const marquee = createTemporaryObject(marqueeComponent, testCase, { text: "Short" });
        compare(marquee.overflow, 0);
        for (const p of sample(marquee, 3000))
            compare(p.x, 0);
    }

    function test_hiddenMarqueeStopsAndStartsOverWhenShown() {
        const marquee = createTemporaryObject(marqueeComponent, testCase);
        tryVerify(() => marquee.scrollPosition < 0, 4000);
        marquee.visible = false;
        compare(marquee.scrollPosition, 0);
        // Hidden for longer than a pause: a marquee made now has begun to scroll.
        const witness = createTemporaryObject(marqueeComponent, testCase);
        tryVerify(() => witness.scrollPosition < 0, 4000);
        compare(marquee.scrollPosition, 0);

        // Shown again, it waits a whole pause before it moves.
        const shownAt = Date.now();
        marquee.visible = true;
        compare(marquee.scrollPosition, 0);
        tryVerify(() => marquee.scrollPosition < 0, 4000);
        const still = Date.now() - shownAt;
        verify(still >= 0.95 * marquee.pauseDuration, `moved ${still} ms after being shown`);
    }
}
