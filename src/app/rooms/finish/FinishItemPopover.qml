import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// The director's share of one finishing item: the credits to write, a
// licence document to file, the names in the captions to confirm, or the
// item to sign off. Return is the primary action, Escape cancels.
Column {
    id: popover
    objectName: "finishItemPopover"
    required property var finish
    required property var item
    property string text: ""
    // The popover's keys hold only while it is shown: every row keeps one.
    property bool active: false
    signal close

    readonly property bool credits: item.id === "titles"
    readonly property bool canSave: !credits || text.trim().length > 0

    width: 320
    padding: 14
    spacing: 10

    function act() {
        if (!popover.canSave) return
        if (popover.finish.primary(popover.item.id, popover.text)) popover.close()
    }

    // Each showing starts afresh: the stored credits for the titles, typed
    // words dropped when it closes.
    onActiveChanged: {
        if (!active) text = ""
        else if (credits && text.length === 0) text = finish.credits()
    }

    // A sheet over the popover holds the keyboard, and its keys are the
    // sheet's: the popover's keys hold while the keyboard is in it.
    readonly property bool holdsKeyboard: {
        const item = Window.activeFocusItem;
        if (!item) return true;
        for (let at = item; at; at = at.parent)
            if (at === popover) return true;
        for (let at = popover.parent; at; at = at.parent)
            if (at === item) return true;
        return false;
    }
    Shortcut { sequences: ["Escape"]; enabled: popover.active && popover.holdsKeyboard; onActivated: popover.close() }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: popover.active && popover.holdsKeyboard && !area.focused
        onActivated: popover.act()
    }

    GateText {
        objectName: "itemTitle"
        width: popover.width - 28
        text: popover.item.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Gate.uiFont(13, 600)
        color: Gate.text.primary
    }
    GateText {
        width: popover.width - 28
        text: popover.item.detail
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Gate.font.small
        color: Gate.text.tertiary
    }
    GateTextArea {
        id: area
        objectName: "creditsArea"
        visible: popover.credits
        width: popover.width - 28
        minHeight: 96
        text: popover.text
        placeholder: "A role, then its names, a line each. A blank line between credits."
        onEdited: (value) => popover.text = value
        // Credits are lines: Return starts the next one, and only the button saves.
        submits: false
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        spacing: 8
        GateButton {
            objectName: "cancel"
            kind: "ghost"
            text: "Cancel"
            onClicked: popover.close()
        }
        GateButton {
            objectName: "primary"
            text: popover.finish.primaryTitle(popover.item.id)
            enabled: popover.canSave
            onClicked: popover.act()
        }
    }
}
