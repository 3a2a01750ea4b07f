import QtQuick
import Korvessan.Kit

// The editing program's icon. No program pictures ship with this copy, so it
// draws nothing and takes no room; it still names the program for
// accessibility.
Item {
    id: icon
    property string program              // raw name: claudeCode, codex, gemini; empty for none
    property real size: 14
    width: 0
    height: 0
    visible: false
    Accessible.role: Accessible.Graphic
    Accessible.name: KitOverlays.programName(program)
}
