import QtQuick
import Korvessan.Kit

// The editing program's picture, a square of `size`, named for
// accessibility; nothing, taking no room, for no program, Gemini CLI, or a
// picture that isn't there.
KitPicture {
    id: icon
    property string program              // raw name: claudeCode, codex, gemini; empty for none
    property real size: 14
    readonly property string file: program !== "" ? KitOverlays.agentIcon(program) : ""
    readonly property bool drawn: file !== "" && ready
    source: file
    width: drawn ? size : 0
    height: drawn ? size : 0
    visible: drawn
    Accessible.role: Accessible.Graphic
    Accessible.name: KitOverlays.programName(program)
}
