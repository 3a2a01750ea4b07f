import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The note composer: the note's words in the note field, its kind in the
// kit's picker with the kind the words suggest, and Done. It edits the film's
// draft only; keeping, closing and kinds go through the film's note actions.
Column {
    id: writing
    objectName: "noteWriting"
    // The film's model, the note's number (undefined for none) and what
    // gives the keyboard back to the room.
    property QtObject film
    property var number
    property var leaveAction: null
    readonly property alias composer: composer
    readonly property alias field: field
    spacing: 8
    topPadding: 2

    NoteComposer {
        id: composer
        film: writing.film
        number: writing.number
    }

    // Keeping or closing ends the writing, which takes the composer out of
    // its row: what gives the keyboard back is read before.
    function keep() {
        const then = writing.leaveAction;
        if (composer.keep() && then) then();
    }
    function close() {
        const then = writing.leaveAction;
        composer.closeAsItWas();
        if (then) then();
    }

    // The model's draft reaches the field whenever it changes, also after
    // the field's own edits replaced its first value.
    Binding {
        target: field
        property: "text"
        value: composer.draftText
    }
    NoteField {
        id: field
        width: writing.width
        onTextChanged: if (text !== composer.draftText) composer.draftText = text
        placeholder: "What should it feel like?"
        label: composer.label
        footage: composer.footage
        minHeight: 44
        maxHeight: 160
        focusToken: composer.composerFocus
        focusOnAppear: true
        submitAction: () => writing.keep()
        escapeAction: () => writing.close()
        tabAction: () => composer.takeSuggestion()
        optionDigitAction: n => composer.chooseKind(n)
    }

    KindPicker {
        objectName: "kindPicker"
        kind: composer.draftKind
        suggested: composer.suggestion
        motion: "settle"
        choiceMoves: composer.wordsSuggest
        onChosen: kind => composer.draftKind = kind
        Accessible.role: Accessible.Grouping
        Accessible.name: "Kind"
    }

    Item {
        width: writing.width
        height: Math.max(done.height, suggestionLine.visible ? suggestionLine.height : 0)
        // A suggestion on two lines makes room as it fades in, with it.
        MotionBehavior on height { motion: "settle" }

        RunsText {
            id: suggestionLine
            objectName: "suggestionLine"
            // Past a spacer with the row's 8 on either side, before Done.
            width: Math.max(0, parent.width - done.width - 16)
            visible: opacity > 0
            opacity: composer.suggestion !== "" ? 1 : 0
            MotionBehavior on opacity { motion: "settle" }
            font: Gate.font.caption
            lineHeight: 15.95
            // The last suggestion stays written while the line fades out.
            property string held: ""
            readonly property string current: composer.suggestion !== "" ? composer.suggestionText : ""
            onCurrentChanged: if (current !== "") held = current
            Component.onCompleted: held = current
            runs: held === "" ? [] : [
                {text: held, color: Gate.voice.agent},
                {text: " Press ⇥ to take it.", color: Gate.text.tertiary}
            ]
        }

        GateButton {
            id: done
            objectName: "doneButton"
            anchors.right: parent.right
            kind: "normal"
            size: "small"
            text: "Done"
            keyHint: "↩"
            Accessible.description: "Keep the note (↩). ⇧↩ adds a line; esc closes it as it was."
            help: "Keep the note (↩). ⇧↩ adds a line; esc closes it as it was."
            onClicked: writing.keep()
        }
    }
}
