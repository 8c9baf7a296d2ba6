pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A full-page screen of the navigation stack.
Page {
    // Asked by the navigator before a back action removes this page.
    // null lets the page go. Otherwise a function taking one argument,
    // answer, which it calls once, at once or later: answer(true) lets the
    // back action proceed, answer(false) keeps the page.
    property var backHandler: null
}
