import QtQuick
import Korvessan
import QtQuick.Window

// The 6-point border of a frameless window: pressing it hands the resize to
// the desktop. Nothing while the window is maximised or in full screen.
Item {
    id: frame
    anchors.fill: parent
    readonly property var window: Window.window
    readonly property bool active: window !== null && window.visibility === Window.Windowed
    readonly property real edge: 6
    z: 1000

    component Edge: MouseArea {
        property int sides: 0
        enabled: parent.active
        visible: enabled
        acceptedButtons: Qt.LeftButton
        onPressed: parent.window.startSystemResize(sides)
    }

    Edge { sides: Qt.LeftEdge; x: 0; y: frame.edge; width: frame.edge; height: frame.height - 2 * frame.edge; cursorShape: Qt.SizeHorCursor }
    Edge { sides: Qt.RightEdge; x: frame.width - frame.edge; y: frame.edge; width: frame.edge; height: frame.height - 2 * frame.edge; cursorShape: Qt.SizeHorCursor }
    Edge { sides: Qt.TopEdge; x: frame.edge; y: 0; width: frame.width - 2 * frame.edge; height: frame.edge; cursorShape: Qt.SizeVerCursor }
    Edge { sides: Qt.BottomEdge; x: frame.edge; y: frame.height - frame.edge; width: frame.width - 2 * frame.edge; height: frame.edge; cursorShape: Qt.SizeVerCursor }
    Edge { sides: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: frame.edge; height: frame.edge; cursorShape: Qt.SizeFDiagCursor }
    Edge { sides: Qt.TopEdge | Qt.RightEdge; x: frame.width - frame.edge; y: 0; width: frame.edge; height: frame.edge; cursorShape: Qt.SizeBDiagCursor }
    Edge { sides: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: frame.height - frame.edge; width: frame.edge; height: frame.edge; cursorShape: Qt.SizeBDiagCursor }
    Edge { sides: Qt.BottomEdge | Qt.RightEdge; x: frame.width - frame.edge; y: frame.height - frame.edge; width: frame.edge; height: frame.edge; cursorShape: Qt.SizeFDiagCursor }
}
