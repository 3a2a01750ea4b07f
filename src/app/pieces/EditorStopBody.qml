import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// Why the editor stopped: the sign-in command set in mono inside the
// sentence, or the program's own last words in mono, selectable.
Item {
    id: body
    property string text
    property bool mono: false
    property string program: ""
    readonly property string plainText: words.plainText
    implicitHeight: words.implicitHeight
    height: implicitHeight

    EditorStopModel { id: splitter }
    readonly property var parts: splitter.styled(text, program)

    RunsText {
        id: words
        objectName: "stopBody"
        width: body.width
        selectByMouse: body.mono
        // A press takes the keyboard, so Ctrl+C copies what the pointer selected.
        activeFocusOnPress: body.mono
        // The size the line is counted from.
        font: body.mono ? Gate.uiFont(11.5, 400, true) : Gate.font.body
        lineHeight: body.mono ? 16.675 : 18.85
        runs: body.mono
              ? [{ "text": body.text, "color": Gate.text.secondary, "font": Gate.uiFont(11.5, 400, true) }]
              : body.parts.styled
                ? [{ "text": body.parts.before, "color": Gate.text.primary, "font": Gate.font.body },
                   { "text": body.parts.command, "color": Gate.text.primary, "font": Gate.uiFont(12, 400, true) },
                   { "text": body.parts.after, "color": Gate.text.primary, "font": Gate.font.body }]
                : [{ "text": body.text, "color": Gate.text.primary, "font": Gate.font.body }]
    }
}
