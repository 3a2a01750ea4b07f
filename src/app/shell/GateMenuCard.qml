import QtQuick
import Korvessan
import Korvessan.Kit

// A right-click menu drawn in the kit's look: rows with icons and key hints,
// the rows titled `highlighted` (or the row at `litIndex`) lit as if under
// the pointer. It only draws; the kit's menu pop-up chooses from it.
Item {
    id: card
    objectName: "menuCard"
    property var entries: []
    property string highlighted: ""
    property real minWidth: 0
    // As wide as its longest row; where its host has less room than that, as
    // wide as the room, a longer title ending in an ellipsis.
    property real maxWidth: Number.POSITIVE_INFINITY
    property int litIndex: -1
    // The rows' own widths, read from what each draws, not from the column
    // that takes the card's width.
    readonly property real natural: {
        let widest = 0;
        for (let i = 0; i < column.children.length; ++i) {
            const loaded = column.children[i].item;
            if (loaded)
                widest = Math.max(widest, loaded.implicitWidth);
        }
        return widest;
    }

    // The position in `entries` of the row at a point of the card, or -1.
    function rowAt(x, y) {
        const at = card.mapToItem(column, x, y);
        const row = column.childAt(at.x, at.y);
        return row && row.index !== undefined ? row.index : -1;
    }

    implicitWidth: Math.max(minWidth, Math.min(maxWidth, natural + 10))
    implicitHeight: column.implicitHeight + 10
    width: implicitWidth
    height: implicitHeight

    // The system's floating card: its fill, stroke, lip and shadow.
    SystemPopBackground {
        anchors.fill: parent
        radius: 12
    }

    Column {
        id: column
        x: 5
        y: 5
        spacing: 1
        width: card.width - 10
        Repeater {
            model: card.entries
            delegate: Loader {
                id: entry
                required property var modelData
                required property int index
                width: column.width
                sourceComponent: modelData.kind === "separator" ? separatorRow
                               : modelData.kind === "header" ? headerRow : itemRow
            }
        }
    }

    Component {
        id: separatorRow
        Item {
            implicitWidth: 12
            implicitHeight: 9
            SystemHairline {
                objectName: "menuSeparator"
                x: 6
                y: 4
                width: parent.width - 12
            }
        }
    }
    Component {
        id: headerRow
        Item {
            objectName: "menuHeader"
            property string title: parent ? parent.modelData.title : ""
            implicitWidth: label.implicitWidth + 20
            implicitHeight: label.implicitHeight + 10
            SectionLabel {
                id: label
                x: 10
                y: 6
                width: Math.min(implicitWidth, parent.width - 20)
                elide: Text.ElideRight
                text: parent.title
            }
        }
    }
    Component {
        id: itemRow
        Rectangle {
            id: row
            objectName: "menuRow"
            readonly property var e: parent ? parent.modelData : ({})
            readonly property string title: e.title || ""
            readonly property bool lit: (card.highlighted !== "" && title === card.highlighted)
                                        || (parent !== null && parent.index === card.litIndex)
            readonly property bool disabled: e.disabled || false
            readonly property string hint: e.kind === "submenu" ? (e.key ? e.key + " ›" : "›") : (e.key || "")
            // The parts 9 apart, the flexible space of at least 24 among them:
            // its gaps stand on both sides of it, the hint's only with a hint.
            readonly property real trail: 9 + 24 + (hint !== "" ? 9 + hintText.implicitWidth : 0) + 10
            implicitWidth: 10 + 14 + 9 + titleText.implicitWidth + trail
            implicitHeight: 26
            radius: 6
            color: lit ? Gate.surface.hover : "transparent"

            Item {
                x: 10
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                PinMark {
                    anchors.centerIn: parent
                    visible: row.e.icon === "mark"
                    size: 11
                }
                KitIcon {
                    objectName: "menuRowSymbol"
                    font.weight: Font.Medium
                    anchors.centerIn: parent
                    // The pin is the kit's own mark, no glyph.
                    symbol: row.e.icon && row.e.icon !== "mark" ? row.e.icon : ""
                    pixels: 12
                    color: row.e.destructive ? Gate.state.alert : Gate.text.tertiary
                }
            }
            GateText {
                id: titleText
                objectName: "menuRowTitle"
                x: 33
                width: Math.min(implicitWidth, row.width - 33 - row.trail)
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: row.title
                font: Gate.uiFont(13, Font.Normal)
                color: row.disabled ? Gate.text.disabled : row.e.destructive ? Gate.state.alert : Gate.text.primary
            }
            GateText {
                id: hintText
                objectName: "menuRowHint"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: row.hint !== ""
                textFormat: Text.PlainText
                text: row.hint
                font: Gate.uiFont(12, Font.Normal)
                color: Gate.text.disabled
            }
        }
    }
}
