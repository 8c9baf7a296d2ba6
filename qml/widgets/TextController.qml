pragma ComponentBehavior: Bound
import QtQml

// The text of one input field, owned by the screen that reads it; the
// field shows it and edits it in place.
QtObject {
    property string text: ""
}
