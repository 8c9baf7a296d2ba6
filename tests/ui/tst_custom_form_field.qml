import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "CustomFormField"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: formComponent
        Form {
            width: 300
            property alias password: password
            property alias plain: plain
            property alias unchecked: unchecked
            readonly property TextController passwordText: TextController {}
            readonly property TextController plainText: TextController {}
            readonly property TextController uncheckedText: TextController {}

            CustomFormField {
                id: password
                Layout.fillWidth: true
                hint: "Password"
                leadingIcon: "lock"
                isPassword: true
                textController: parent.passwordText
                validator: text => text.length === 0 ? "Password is required" : null
            }
            CustomFormField {
                id: plain
                Layout.fillWidth: true
                hint: "username/email"
                leadingIcon: "email"
                textController: parent.plainText
                validator: text => text === "bad" ? "not this one" : null
            }
            CustomFormField {
                id: unchecked
                Layout.fillWidth: true
                leadingIcon: "edit"
                textController: parent.uncheckedText
            }
        }
    }

    function createForm() {
        return createTemporaryObject(formComponent, testCase);
    }

    // Qt's placeholder item inside a text field, found by its text.
    function placeholderOf(field) {
        const input = field.input;
        for (let i = 0; i < input.children.length; ++i) {
            if (input.children[i].text === field.hint)
                return input.children[i];
        }
        return null;
    }

    function test_passwordIsHiddenUntilToggled() {
        const form = createForm();
        const field = form.password;
        const toggle = findChild(field, "visibilityToggle");
        const icon = findChild(field, "visibilityIcon");
        compare(field.input.echoMode, TextInput.Password);
        compare(icon.name, "visibility_off");

        mouseClick(toggle);
        compare(field.input.echoMode, TextInput.Normal);
        compare(icon.name, "visibility");
        mouseClick(toggle);
        compare(field.input.echoMode, TextInput.Password);
        compare(icon.name, "visibility_off");
    }

    function test_plainFieldHasNoToggleAndShowsItsText() {
        const form = createForm();
        verify(!findChild(form.plain, "visibilityToggle"));
        compare(form.plain.input.echoMode, TextInput.Normal);
        form.plain.obscured = true;
        compare(form.plain.input.echoMode, TextInput.Normal);
    }

    function test_hintShowsOnlyWhileEmpty_data() {
        return [{ tag: "plain", field: "plain" }, { tag: "password", field: "password" }];
    }

    function test_hintShowsOnlyWhileEmpty(data) {
        const form = createForm();
        const field = form[data.field];
        const placeholder = placeholderOf(field);
        verify(placeholder);
        verify(placeholder.visible);
        field.input.forceActiveFocus();
        keyClick(Qt.Key_A);
        compare(field.textController.text, "a");
        verify(!placeholder.visible);
    }

    function test_emptyHintShowsOnlyTheIcon() {
        const form = createForm();
        compare(form.unchecked.input.placeholderText, "");
        verify(findChild(form.unchecked, "leadingIcon").visible);
    }

    function test_validationMessagesAndOutlines() {
        const form = createForm();
        const field = form.password;
        const outline = findChild(field, "outline");
        compare(outline.border.width, 1);
        compare(outline.border.color, Qt.rgba(0, 0, 0, 0.4));

        verify(!form.validate());
        compare(field.errorText, "Password is required");
        compare(form.plain.errorText, "");
        compare(form.unchecked.errorText, "");
        // Unfocused with a message: red at 40 %. Focused: no line.
        compare(outline.border.color, Qt.rgba(0xF4 / 255, 0x43 / 255, 0x36 / 255, 0.4));
        compare(outline.border.width, 1);
        field.input.forceActiveFocus();
        compare(outline.border.width, 0);

        // Typing does not clear the message; the next validation does.
        keyClick(Qt.Key_X);
        compare(field.errorText, "Password is required");
        verify(form.validate());
        compare(field.errorText, "");
        compare(outline.border.width, 1);
        compare(outline.border.color, Qt.rgba(0, 0, 0, 0.4));
    }

    function test_validatorGetsTheCurrentTextAndNeverValidatesByItself() {
        const form = createForm();
        form.passwordText.text = "secret";
        form.plain.input.forceActiveFocus();
        keyClick(Qt.Key_B); keyClick(Qt.Key_A); keyClick(Qt.Key_D);
        form.password.input.forceActiveFocus();
        compare(form.plain.errorText, "", "no check while typing or on losing focus");
        verify(!form.validate());
        compare(form.plain.errorText, "not this one");
        compare(form.password.errorText, "");
    }

    function test_fieldShowsTextSetInItsController() {
        const form = createForm();
        form.plainText.text = "preset";
        compare(form.plain.input.text, "preset");
    }

    function test_obscuredSurvivesRelayout() {
        const form = createForm();
        mouseClick(findChild(form.password, "visibilityToggle"));
        form.width = 200;
        verify(waitForRendering(form), "the form is laid out and drawn again");
        compare(form.password.obscured, false);
        compare(form.password.input.echoMode, TextInput.Normal);
    }
}
