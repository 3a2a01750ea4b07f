import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Looks

// One look as a small picture and its name; the None tile has no id. An
// invisible 104 × 1 box keeps the columns of a short row.
Item {
    id: cell
    property var tile: ({})
    property var source: null
    signal picked(string id)
    readonly property bool spacer: tile.spacer === true
    readonly property string help: spacer ? "" : tile.help
    objectName: spacer ? "tileSpacer" : "tile-" + tile.name
    width: 104
    height: spacer ? 1 : column.implicitHeight
    enabled: !spacer && !tile.unreadable

    Accessible.role: Accessible.Button
    Accessible.name: spacer ? "" : tile.spoken
    Accessible.selected: !spacer && tile.selected
    Accessible.ignored: spacer
    Accessible.onPressAction: cell.picked(cell.tile.id)
    // A stop of the kit's tab order; Space or Return picks it.
    readonly property bool tabStop: enabled
    Keys.onSpacePressed: event => { if (!event.isAutoRepeat) cell.picked(cell.tile.id) }
    Keys.onReturnPressed: cell.picked(cell.tile.id)
    Keys.onEnterPressed: cell.picked(cell.tile.id)
    FocusRing { radius: 8 }

    Column {
        id: column
        visible: !cell.spacer
        width: 104
        spacing: 4
        LookPicture {
            width: 104
            height: 58.5
            radius: 8
            hairline: true
            selected: !cell.spacer && cell.tile.selected
            dimmed: !cell.spacer && cell.tile.unreadable
            source: cell.spacer ? null : cell.source
            key: cell.spacer ? "" : "tile:" + (cell.tile.id || "none")
            art: cell.tile.art || "dusk"
            ClearOfGrain.clear: !cell.spacer
            GemMark {
                objectName: "tileGem"
                visible: !cell.spacer && cell.tile.gem
                size: 6
                shadowBlur: 0.5
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 5
            }
            CurrentChip {
                objectName: "currentChip"
                visible: !cell.spacer && cell.tile.current
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 5
            }
        }
        // The name on the font's own lines, in a frame of 14.4 points a line
        // from the top.
        GateText {
            width: 104
            height: cell.tile.lines > 1 ? 28.8 : 14.4
            text: cell.spacer ? "" : cell.tile.text
            textFormat: Text.PlainText
            font: Gate.uiFont(12, 400)
            maximumLineCount: 2
            color: cell.tile.unreadable ? Gate.text.tertiary : cell.tile.selected ? Gate.text.primary
                                                                                   : Gate.text.secondary
        }
        GateText {
            visible: !cell.spacer && cell.tile.unreadable
            width: 104
            text: "Can’t read this LUT"
            textFormat: Text.PlainText
            font: Gate.uiFont(11, 400)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            color: Gate.text.tertiary
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: cell.enabled
        onClicked: cell.picked(cell.tile.id)
    }
}
