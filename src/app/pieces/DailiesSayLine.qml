import QtQuick
import Korvessan
import Korvessan.Kit

// One line the editor says to the director, marked with the editor's gem
// (steel grey when `steelDiamond`), and an optional quieter line under it.
Item {
    id: sayLine
    objectName: "dailiesSayLine"
    property string text
    property var detail: undefined
    property color color: Gate.text.secondary
    property bool steelDiamond: false
    readonly property bool hasDetail: detail !== undefined && detail !== null
    implicitWidth: parent ? parent.width : 300
    implicitHeight: words.implicitHeight
    width: implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: "The editor: " + text + (hasDetail ? " " + detail : "")

    // The gem sits in its own column, its bottom one point under the first line's baseline.
    Item {
        width: 14
        height: said.y + said.baselineOffset + 1
        GemMark {
            objectName: "sayGem"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            size: 8
            color: sayLine.steelDiamond ? Gate.text.disabled : "transparent"
        }
    }
    Column {
        id: words
        x: 14 + 9
        width: sayLine.width - x
        spacing: 2
        // The row's 3.3 points between lines, in each text.
        GateText {
            id: said
            objectName: "sayText"
            width: parent.width
            text: sayLine.text
            wrapMode: Text.Wrap
            lineSpacing: 3.3
            font: Gate.font.body
            color: sayLine.color
            Accessible.ignored: true
        }
        GateText {
            objectName: "sayDetail"
            visible: sayLine.hasDetail
            width: parent.width
            text: sayLine.hasDetail ? sayLine.detail : ""
            wrapMode: Text.Wrap
            lineSpacing: 3.3
            font: Gate.font.small
            color: Gate.text.tertiary
            Accessible.ignored: true
        }
    }
}
