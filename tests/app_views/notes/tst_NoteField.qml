import QtQuick
import QtTest
import Korvessan
import Korvessan.Notes

// The note field's keys, mention popup and picks, driven by key events.
Item {
    id: root
    width: 600
    height: 400

    property int submits: 0
    property int escapes: 0
    property int tabs: 0
    property bool tabTaken: false
    property var digits: []
    property var focusChanges: []

    NoteField {
        id: field
        x: 20
        y: 20
        width: 360
        placeholder: "What should it feel like?"
        label: "Note 3 words"
        minHeight: 44
        maxHeight: 160
        footage: [
            {id: "scene:12", name: "Scene 12", kind: "scene", summary: "The kitchen"},
            {id: "scene:14", name: "Scene 14", kind: "scene", summary: ""},
            {id: "take:1", name: "12A Take 3", kind: "take", summary: ""}
        ]
        submitAction: () => root.submits += 1
        escapeAction: () => root.escapes += 1
        tabAction: () => { root.tabs += 1; return root.tabTaken; }
        optionDigitAction: n => root.digits = root.digits.concat([n])
        focusAction: f => root.focusChanges = root.focusChanges.concat([f])
    }
    TextInput {
        id: after
        objectName: "after"
        y: 300
        width: 100
        height: 20
        activeFocusOnTab: true
    }

    TestCase {
        name: "NoteField"
        when: windowShown

        function init() {
            field.text = "";
            field.escapeAction = () => root.escapes += 1;
            field.optionDigitAction = n => root.digits = root.digits.concat([n]);
            root.submits = 0;
            root.escapes = 0;
            root.tabs = 0;
            root.tabTaken = false;
            root.digits = [];
            field.editor.forceActiveFocus();
            tryVerify(() => field.editor.activeFocus);
        }
        function type(text) {
            for (const c of text) {
                if (c === "\n") keyClick(Qt.Key_Return, Qt.ShiftModifier);
                else keyClick(c);
            }
        }

        function test_returnSubmitsAndLeavesTheText() {
            type("too dark");
            keyClick(Qt.Key_Return);
            compare(root.submits, 1);
            compare(field.text, "too dark");
            keyClick(Qt.Key_Enter);
            compare(root.submits, 2);
            compare(field.text, "too dark");
        }

        function test_shiftReturnAddsALine() {
            type("one");
            keyClick(Qt.Key_Return, Qt.ShiftModifier);
            type("two");
            compare(field.text, "one\ntwo");
            compare(root.submits, 0);
        }

        function test_altDigitsChooseKindsAndTypeNothing() {
            type("ab");
            keyClick(Qt.Key_3, Qt.AltModifier);
            keyClick(Qt.Key_5, Qt.AltModifier | Qt.KeypadModifier);
            compare(root.digits, [3, 5]);
            compare(field.text, "ab");
            // Not kind keys: Alt+6, Alt+Shift+3, and any digit without the owner's action.
            keyClick(Qt.Key_6, Qt.AltModifier);
            keyClick(Qt.Key_3, Qt.AltModifier | Qt.ShiftModifier);
            compare(root.digits, [3, 5]);
            field.optionDigitAction = null;
            keyClick(Qt.Key_2, Qt.AltModifier);
            compare(root.digits, [3, 5]);
        }

        function test_escapeWithThePopupOpenOnlyClosesIt() {
            type("see @sce");
            verify(field.mentions.open);
            keyClick(Qt.Key_Escape);
            verify(!field.mentions.open);
            compare(root.escapes, 0);
            compare(field.text, "see @sce");
            keyClick(Qt.Key_Escape);
            compare(root.escapes, 1);
            // Without the owner's action Escape is left to the views around.
            field.escapeAction = null;
            keyClick(Qt.Key_Escape);
            compare(root.escapes, 1);
        }

        function test_anAtAfterALetterOffersNothing() {
            type("mail me@sce");
            verify(!field.mentions.open);
            type(" (@sce");
            verify(field.mentions.open);
            keyClick(Qt.Key_Return, Qt.ShiftModifier);   // a pick, not a line
            compare(field.text, "mail me@sce (@Scene 12 ");
        }

        // The list stands on a card as large as its rows, over what lies below the field.
        function test_theMentionListStandsOnACardOfItsRowsSize() {
            type("feels long @sc");
            verify(field.mentions.open);
            const popup = findChild(field, "mentionPopup");
            verify(popup);
            tryVerify(() => popup.visible);
            const card = popup.contentItem;
            compare(card.objectName, "mentionList");
            // Two rows and the card's padding: the card holds them, never a sliver.
            verify(card.width >= 300, "the card is " + card.width + " wide");
            verify(card.height >= card.implicitHeight - 0.5, "the card is " + card.height + " high");
            verify(card.implicitHeight > 40);
            verify(popup.width >= card.implicitWidth - 0.5 && popup.height >= card.implicitHeight - 0.5);
            verify(popup.z > after.z);
            keyClick(Qt.Key_Escape);
        }

        function test_aPickWritesTheNameAndASpace() {
            type("feels long @sc");
            verify(field.mentions.open);
            compare(field.mentions.items[0].name, "Scene 12");
            compare(field.mentions.items[1].name, "Scene 14");
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Up);
            compare(field.mentions.selected, 1);
            keyClick(Qt.Key_Return);
            compare(root.submits, 0);
            compare(field.text, "feels long @Scene 14 ");
            compare(field.editor.cursorPosition, field.text.length);
            verify(!field.mentions.open);
            // Going on typing after the whole name opens nothing.
            type("x");
            verify(!field.mentions.open);
        }

        function test_tabPicksOrAsksTheOwnerAndNeverTypesATab() {
            type("@12a");
            verify(field.mentions.open);
            keyClick(Qt.Key_Tab);
            compare(field.text, "@12A Take 3 ");
            compare(root.tabs, 0);
            root.tabTaken = true;
            keyClick(Qt.Key_Tab);
            compare(root.tabs, 1);
            verify(field.editor.activeFocus);
            root.tabTaken = false;
            keyClick(Qt.Key_Tab);
            compare(root.tabs, 2);
            verify(after.activeFocus);
            compare(field.text, "@12A Take 3 ");
        }

        function test_deletingBackIntoAMentionOpensNothing() {
            type("@Scene 12 and");
            verify(!field.mentions.open);
            for (let i = 0; i < 5; ++i) keyClick(Qt.Key_Backspace);
            compare(field.text, "@Scene 1");
            verify(!field.mentions.open);
            type("4");
            verify(field.mentions.open);
            compare(field.mentions.items[0].name, "Scene 14");
        }

        function test_theOwnersTextMovesTheCaretAndOpensNothing() {
            field.text = "hello @Sce";
            compare(field.editor.text, "hello @Sce");
            compare(field.editor.cursorPosition, 10);
            verify(!field.mentions.open);
        }

        function test_placeholderAndHeight() {
            const placeholder = findChild(field, "placeholder");
            verify(placeholder.visible);
            compare(field.height, 44);
            type("a");
            verify(!placeholder.visible);
            compare(field.height, 44);
            for (let i = 0; i < 30; ++i) keyClick(Qt.Key_Return, Qt.ShiftModifier);
            compare(field.height, 160);
        }

        // The first typed line stands on the placeholder's baseline, so
        // the words don't move as the placeholder gives way to them; the
        // field keeps its height.
        function test_theFirstLineStandsWhereThePlaceholderStood() {
            const placeholder = findChild(field, "placeholder");
            const shown = placeholder.mapToItem(field, 0, placeholder.baselineOffset).y;
            const height = field.height;
            type("What");
            const edit = field.editor;
            let lines = null;
            for (let i = 0; i < edit.data.length; ++i)
                if (edit.data[i].firstBaseline !== undefined) lines = edit.data[i];
            verify(lines !== null, "the editor has no lines of the kit");
            tryVerify(() => lines.firstBaseline > 0);
            const typed = edit.mapToItem(field, 0, edit.topPadding + lines.firstBaseline).y;
            fuzzyCompare(typed, shown, 0.01);
            compare(field.height, height);
        }

        function test_wordsPastTheGreatestHeightShowTheScrollIndicator() {
            type("a");
            const indicator = findChild(field, "verticalIndicator");
            verify(indicator !== null, "the field has no scroll indicator");
            verify(!indicator.visible);
            for (let i = 0; i < 30; ++i) keyClick(Qt.Key_Return, Qt.ShiftModifier);
            compare(field.height, 160);
            tryVerify(() => indicator.visible);
            verify(indicator.height > 0 && indicator.x >= field.width - indicator.width - 0.5);
        }

        function test_mentionsAreDrawnWithTheirSymbols() {
            field.text = "@Scene 12 then @12A Take 3 and @Scene 12x";
            tryVerify(() => findChild(field, "mentionGlyph") !== null);
            let glyphs = 0;
            const count = item => {
                if (!item || !item.children) return;
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i];
                    if (c.objectName === "mentionGlyph" && c.visible) glyphs += 1;
                    count(c);
                }
            };
            count(field);
            compare(glyphs, 2);
        }

        // Typed marks become typographic, one undo gives back what was
        // typed, and a paste is kept as pasted.
        function test_quotesAndDashesBecomeTypographicAsTyped() {
            type("\"Hold it\" -- she's 'done'");
            compare(field.text, "\u201CHold it\u201D \u2014 she\u2019s \u2018done\u2019");
            field.editor.undo();
            compare(field.text, "\u201CHold it\u201D \u2014 she\u2019s \u2018done'");
            field.text = "";
            after.text = "\"/tmp/a--b\" it's";
            after.selectAll();
            after.copy();
            field.editor.forceActiveFocus();
            field.editor.paste();
            compare(field.text, "\"/tmp/a--b\" it's");
        }

        function test_focusTokenFocusesOnce() {
            after.forceActiveFocus();
            verify(!field.editor.activeFocus);
            field.text = "words";
            field.focusToken += 1;
            tryVerify(() => field.editor.activeFocus);
            compare(field.editor.cursorPosition, 5);
            field.editor.cursorPosition = 2;
            field.focusToken += 1;
            wait(0);
            compare(field.editor.cursorPosition, 2);
        }
    }
}
