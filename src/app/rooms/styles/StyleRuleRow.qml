import QtQuick
import Korvessan
import Korvessan.Kit

// One rule of a style, edited in place: its words, where it was kept from,
// and a trash button that shows while the row is hovered or being typed in.
Item {
    id: row
    objectName: "ruleRow"
    // {id, area, text, kept, keptFilm, keptNote}
    property var rule: ({})
    property string areaLabel: "General"
    property bool first: false
    readonly property bool hovering: hover.hovered
    readonly property bool focused: field.activeFocus
    signal edited(string text)
    signal remove
    width: parent ? parent.width : 520
    height: Math.max(40, line.height + 18)

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.sunken
        opacity: row.focused ? 0.6 : 0
    }
    // Over the row's top edge, the group's first row aside.
    SystemHairline { objectName: "ruleLine"; visible: !row.first }
    HoverHandler { id: hover }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: (mouse) => menu.open(Qt.point(mouse.x, mouse.y))
    }
    Row {
        id: line
        x: 14
        y: 9
        width: parent.width - 14 - 8
        spacing: 12
        // The row stands on the words' first baseline.
        readonly property real firstBaseline: field.y + field.baselineOffset
        // The words grow from one line to eight, 3 points between lines;
        // past eight they scroll.
        KitScrollView {
            id: ruleScroll
            objectName: "ruleScroll"
            width: line.width - (from.visible ? from.width + 12 : 0) - trash.width - 12
            height: Math.min(field.implicitHeight, 8 * oneLine.implicitHeight + 7 * 3)
            contentWidth: width
            contentHeight: field.implicitHeight
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: field
                objectName: "ruleText"
                width: ruleScroll.width
                text: row.rule.text || ""
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font: Gate.font.body
                color: Gate.text.primary
                selectionColor: Gate.surface.hover
                onTextChanged: if (activeFocus) row.edited(text)
                onCursorRectangleChanged: {
                    const r = cursorRectangle;
                    if (ruleScroll.contentY > r.y) ruleScroll.contentY = r.y;
                    else if (ruleScroll.contentY + ruleScroll.height < r.y + r.height)
                        ruleScroll.contentY = r.y + r.height - ruleScroll.height;
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: row.areaLabel + " rule"
                bottomPadding: ruleLines.below
                TextLines {
                    id: ruleLines
                    textDocument: field.textDocument
                    lineSpacing: 3
                }
            }
        }
        GateText {
            id: from
            objectName: "keptFrom"
            y: line.firstBaseline - baselineOffset
            visible: row.rule.kept === true
            text: "From " + (row.rule.keptFilm || "")
            textFormat: Text.PlainText
            font: Gate.font.caption
            color: Gate.text.tertiary
            readonly property string help: row.rule.keptNote || ""
        }
        GateButton {
            id: trash
            objectName: "removeRule"
            y: line.firstBaseline - baselineOffset
            kind: "ghost"
            size: "small"
            icon: "trash"
            iconPixels: 11
            iconWeight: Font.Normal
            iconOnly: true
            // Reached with Tab it shows, or the keyboard would sit on nothing.
            opacity: row.hovering || row.focused || activeFocus ? 1 : 0
            readonly property bool showsOnFocus: true
            readonly property string help: "Remove this rule"
            Accessible.name: "Remove rule"
            onClicked: row.remove()
        }
    }
    GateText {
        id: oneLine
        visible: false
        text: "X"
        textFormat: Text.PlainText
        Accessible.ignored: true
        font: Gate.font.body
    }
    GateMenu {
        id: menu
        anchor: row
        entries: [{ "title": "Remove Rule" }]
        onChosen: row.remove()
    }
}
