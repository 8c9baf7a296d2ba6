import QtQuick

// Which playlist or video of a view has the keyboard focus, by its id, so
// that the focus stays with it rather than with the delegate that showed
// it. Views reuse their delegates and rebind them in place when their
// model changes: one that kept the focus while it came to show another
// item would have Delete, Enter or the menu act on that one. The focus
// goes to the delegate that shows the item now, or to the view while none
// does; the delegate that shows it again takes it back.
QtObject {
    id: focused

    // The view: a focus scope, as ListView is.
    required property Item view
    // The id of the item that has the focus (0: none yet).
    property real itemId: 0
    // The delegate that last came to show that item, while it still does.
    property Item shownBy: null

    // For a delegate whose focus changed while it shows shownId.
    function focusChanged(delegate: Item, shownId: real): void {
        if (!delegate.activeFocus)
            return;
        focused.itemId = shownId;
        focused.shownBy = delegate;
    }

    // For a delegate that came to show shownId.
    function shown(delegate: Item, shownId: real): void {
        if (shownId !== 0 && shownId === focused.itemId)
            focused.shownBy = delegate;
        else if (focused.shownBy === delegate)
            focused.shownBy = null;
        if (delegate.activeFocus && shownId !== focused.itemId) {
            // Cleared first: the view would hand its focus back to the
            // delegate that had it.
            delegate.focus = false;
            (focused.shownBy ?? focused.view).forceActiveFocus(Qt.OtherFocusReason);
        } else if (focused.shownBy === delegate && focused.view.Window.activeFocusItem === focused.view) {
            delegate.forceActiveFocus(Qt.OtherFocusReason);
        }
    }
}
