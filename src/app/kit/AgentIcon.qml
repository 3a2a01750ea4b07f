import QtQuick
import Korvessan.Kit

// The editing program's picture, a square of `size`, named for
// accessibility; nothing, taking no room, for no program, Gemini CLI, or a
// picture that isn't there.
Image {
    id: icon
    property string program              // raw name: claudeCode, codex, gemini; empty for none
    property real size: 14
    readonly property string file: program !== "" ? KitOverlays.agentIcon(program) : ""
    readonly property bool drawn: file !== "" && status === Image.Ready
    source: file
    width: drawn ? size : 0
    height: drawn ? size : 0
    visible: drawn
    fillMode: Image.Stretch
    smooth: true
    mipmap: true
    sourceSize: Qt.size(size * 2, size * 2)
    Accessible.role: Accessible.Graphic
    Accessible.name: KitOverlays.programName(program)
}
