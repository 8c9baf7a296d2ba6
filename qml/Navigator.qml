pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// The app's one navigation stack. Screens are pushed and popped; the splash
// replaces the whole stack. The back action asks the top page first and,
// past the first page, asks for the app to end.
StackView {
    id: navigator

    // A back action went past the first page.
    signal exitRequested()

    // True while the top page has not yet answered a back action.
    property bool backPending: false

    // page: an address from Pages (or a Component that outlives the page).
    function pushPage(page: var, properties: var): void {
        FrameProbe.mark(String(page));
        navigator.push(page, properties ?? {});
    }

    function popPage(): void {
        if (navigator.depth > 1)
            navigator.pop();
    }

    // Puts page in place of the top screen, with the push transition.
    function replaceTop(page: var, properties: var): void {
        FrameProbe.mark(String(page));
        navigator.replace(page, properties ?? {}, StackView.PushTransition);
    }

    // Makes page the only screen on the stack, with the push transition.
    function replaceAll(page: var, properties: var): void {
        FrameProbe.mark(String(page));
        navigator.replace(null, page, properties ?? {}, StackView.PushTransition);
    }

    function back(): void {
        if (navigator.backPending || navigator.busy)
            return;
        const page = navigator.currentItem as NavigationPage;
        const handler = page ? page.backHandler : null;
        if (typeof handler !== "function") {
            navigator.leave();
            return;
        }
        navigator.backPending = true;
        handler(function (allowed) {
            navigator.backPending = false;
            // The stack may have changed while the page made up its mind.
            if (allowed && navigator.currentItem === page)
                navigator.leave();
        });
    }

    function leave(): void {
        if (navigator.depth > 1)
            navigator.pop();
        else
            navigator.exitRequested();
    }

    Shortcut {
        sequences: ["Esc", "Alt+Left", "Back"]
        onActivated: navigator.back()
    }

    // Pages take every mouse press they get, so the back button is caught
    // by a layer above them that lets all other presses through.
    MouseArea {
        anchors.fill: parent
        z: 1000
        acceptedButtons: Qt.BackButton
        onClicked: navigator.back()
    }
}
