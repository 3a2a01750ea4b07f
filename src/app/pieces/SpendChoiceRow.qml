import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// One choice of a spend question: its take (zoomed for a reframe) or the
// search tile, the label with the editor's pick, and the detail with its
// amounts set apart. A click picks; the card's own button answers.
Rectangle {
    id: row
    objectName: "spendChoice"
    property var choice: ({})
    readonly property bool on: choice.on || false
    readonly property bool selected: on
    readonly property bool hasThumb: (choice.hasTake || false) || (choice.searches || false)
    signal picked

    implicitHeight: Math.max(hasThumb ? 36 : 0, words.implicitHeight) + 16
    radius: 8
    color: Gate.surface.raised
    border.color: Gate.over(on ? Gate.text.primary : Gate.line.subtle, color)
    border.width: on ? 1.5 : 1
    // One element, as the card's other choices: a button, selected when it
    // is the one chosen.
    Accessible.role: Accessible.Button
    Accessible.name: choice.label || ""
    Accessible.description: [choice.recommended ? "The editor would pick this" : "",
        (choice.detailRuns || []).map(run => run.text).join("")].filter(part => part !== "").join(". ")
    Accessible.selectable: true
    Accessible.selected: on
    Accessible.onPressAction: row.picked()
    // Tab stops on a choice; Space or Return picks it.
    readonly property bool tabStop: true
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) row.picked(); }
    Keys.onReturnPressed: row.picked()
    Keys.onEnterPressed: row.picked()
    FocusRing {}

    MouseArea {
        anchors.fill: parent
        onClicked: row.picked()
    }
    Row {
        x: 10
        y: 8
        width: row.width - 20
        height: row.height - 16
        spacing: 10
        // The row is one element for a reader: its parts are not told apart.
        RadioDot {
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            on: row.on
        }
        // Zoomed to preview a reframe, the picture keeps the round corners
        // of its frame.
        RoundedClip {
            objectName: "spendThumbClip"
            visible: row.choice.hasTake || false
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 36
            radius: 4
            TakeThumb {
                objectName: "spendThumb"
                width: 64
                height: 36
                scene: row.choice.thumbScene || 3
                thumbnailPath: row.choice.thumbnail || ""
                transform: Scale {
                    origin.x: 64 * 0.39
                    origin.y: 36 * 0.6
                    xScale: row.choice.reframe || 1
                    yScale: row.choice.reframe || 1
                }
            }
        }
        Rectangle {
            objectName: "searchTile"
            visible: !(row.choice.hasTake || false) && (row.choice.searches || false)
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 36
            radius: 4
            color: Gate.surface.sunken
            KitIcon {
                Accessible.ignored: true
                anchors.centerIn: parent
                symbol: "magnifyingglass"
                pixels: 11
                font.weight: Font.Medium
                color: Gate.text.tertiary
            }
        }
        Column {
            id: words
            anchors.verticalCenter: parent.verticalCenter
            // The row's 10 before the spacer that ends it.
            width: row.width - 20 - 25 - (row.hasThumb ? 74 : 0) - 10
            Row {
                spacing: 7
                GateText {
                    objectName: "choiceLabel"
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    // A long label wraps inside the row, the gem after it.
                    width: Math.min(implicitWidth, words.width - (row.choice.recommended ? 14 : 0))
                    wrapMode: Text.Wrap
                    text: row.choice.label || ""
                    font: Gate.uiFont(12.5, 500)
                    color: Gate.text.primary
                    lineHeight: 18.125
                }
                GemMark {
                    objectName: "recommendedGem"
                    visible: row.choice.recommended || false
                    anchors.verticalCenter: parent.verticalCenter
                    size: 7
                    // Told in the row's description.
                    Accessible.ignored: true
                    readonly property string help: "I’d pick this"
                }
            }
            RunsText {
                objectName: "choiceDetail"
                Accessible.ignored: true
                visible: (row.choice.detailRuns || []).length > 0
                width: parent.width
                color: Gate.text.tertiary
                // The caption's size, which its line is counted from.
                font: Gate.uiFont(11, 400)
                runs: (row.choice.detailRuns || []).map(run => ({
                    text: run.text,
                    color: Gate.text.tertiary,
                    font: run.money ? Gate.uiFont(10.5, 500, true) : Gate.uiFont(11, 400)
                }))
                lineHeight: 15.95
            }
        }
    }
}
