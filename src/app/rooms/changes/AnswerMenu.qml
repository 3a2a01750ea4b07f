import QtQuick
import QtQuick.Controls.Basic
import Korvessan.Kit
import Korvessan.Changes

// The context menu of an answered note: its entries are worked out afresh
// each time it opens, plain titles, greyed when they cannot be chosen.
Menu {
    id: menu
    objectName: "answerMenu"
    required property var film
    required property string noteID
    property var entries: []

    readonly property AnswerMenuView model: AnswerMenuView {
        film: menu.film
        noteID: menu.noteID
    }

    function show() {
        while (count > 0) {
            const old = takeItem(0)
            if (old) old.destroy()
        }
        entries = model.open()
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i]
            addItem(entry.divider ? divider.createObject(null)
                                  : item.createObject(null, { "text": entry.title, "enabled": entry.enabled, "place": i }))
        }
        popup()
    }

    Component {
        id: item
        MenuItem {
            id: entry
            property int place: -1
            objectName: "answerMenuItem"
            // A cut's name is the editor's words: plain text only.
            contentItem: Text {
                text: entry.text
                textFormat: Text.PlainText
                font: entry.font
                color: entry.enabled ? Gate.text.primary : Gate.text.disabled
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            onTriggered: menu.model.pick(place)
        }
    }
    Component {
        id: divider
        MenuSeparator { objectName: "answerMenuDivider" }
    }
}
