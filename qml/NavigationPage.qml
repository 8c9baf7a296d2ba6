pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material

// A full-page screen of the navigation stack, or a page inside one (the
// tabs of the main shell).
Page {
    id: page

    // Asked by the navigator before a back action removes this page.
    // null lets the page go. Otherwise a function taking one argument,
    // answer, which it calls once, at once or later: answer(true) lets the
    // back action proceed, answer(false) keeps the page.
    property var backHandler: null

    // What a screen reader calls the screen.
    Accessible.name: page.title

    // The navigation stack this page lives in, however deep inside it.
    function findNavigator(): Navigator {
        for (let item = page.parent; item; item = item.parent) {
            const navigator = item as Navigator;
            if (navigator)
                return navigator;
        }
        return null;
    }
}
