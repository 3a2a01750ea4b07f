import QtQuick
import Korvessan
import Korvessan.Kit

// A small floating tip: a line and the key that does it. The pointer passes through.
Rectangle {
    id: tip
    objectName: "dailiesTip"
    property string text
    property string key
    width: row.implicitWidth + 18
    height: row.implicitHeight + 12
    radius: 7
    color: Gate.steel[5]
    border.width: 1
    border.color: Gate.over(Gate.line.strong, color)
    GateShadow { blur: 10; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.8); cornerRadius: 7 }
    Row {
        id: row
        x: 9
        y: 6
        spacing: 6
        GateText {
            objectName: "tipText"
            textFormat: Text.PlainText
            text: tip.text
            font: Gate.uiFont(12, Font.Normal)
            color: Gate.text.primary
        }
        GateText {
            objectName: "tipKey"
            visible: tip.key !== ""
            textFormat: Text.PlainText
            text: tip.key
            font: Gate.uiFont(12, Font.Normal)
            color: Gate.text.disabled
        }
    }
}
