import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Runs

// "When notes conflict": the order in which note kinds win, and a popover
// that reorders them or restores the default.
Item {
    id: row
    objectName: "conflictOrderRow"
    width: 520
    height: 44
    property bool open: false

    WhoEditsModel { id: order }

    Text {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        text: "When notes conflict"
        textFormat: Text.PlainText
        font: Gate.font.body
        color: Gate.text.primary
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            objectName: "conflictSummary"
            anchors.verticalCenter: parent.verticalCenter
            text: order.conflictSummary
            textFormat: Text.PlainText
            font: Gate.uiFont(12.5, 400)
            color: Gate.text.secondary
        }
        GateButton {
            id: change
            objectName: "changeConflictOrder"
            kind: "normal"
            size: "regular"
            text: "Change…"
            onClicked: row.open = true
            KitPopover {
                presented: row.open
                edge: "bottom"
                onDismissed: row.open = false
                Rectangle {
                    width: 440
                    height: body.height + 24
                    color: Gate.surface.panel
                    Column {
                        id: body
                        x: 12
                        y: 12
                        width: 416
                        spacing: 10
                        Rectangle {
                            width: parent.width
                            height: list.height
                            radius: 10
                            color: Gate.surface.panel
                            border.width: 1
                            border.color: Gate.line.subtle
                            ListView {
                                id: list
                                objectName: "conflictOrderList"
                                width: parent.width
                                height: count * 36
                                interactive: false
                                model: order.conflictKinds
                                move: Transition { NumberAnimation { properties: "y"; duration: Gate.reducesMotion() ? 0 : 220 } }
                                delegate: Item {
                                    id: entry
                                    required property var modelData
                                    required property int index
                                    width: list.width
                                    height: 36
                                    z: drag.active ? 1 : 0
                                    property real dragged: 0
                                    transform: Translate { y: drag.active ? entry.dragged : 0 }
                                    // Dragged up or down, the kind takes the place it is let go over.
                                    DragHandler {
                                        id: drag
                                        target: null
                                        xAxis.enabled: false
                                        onTranslationChanged: if (active) entry.dragged = translation.y
                                        onActiveChanged: {
                                            if (active) return;
                                            const to = Math.max(0, Math.min(list.count - 1,
                                                                            entry.index + Math.round(entry.dragged / entry.height)));
                                            entry.dragged = 0;
                                            order.moveConflictKind(entry.index, to);
                                        }
                                    }
                                    Text {
                                        x: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: (index + 1) + ". " + modelData.title
                                        textFormat: Text.PlainText
                                        font: Gate.font.body
                                        color: Gate.text.primary
                                    }
                                    Row {
                                        anchors.right: parent.right
                                        anchors.rightMargin: 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 4
                                        GateButton {
                                            kind: "ghost"; size: "small"; iconOnly: true; icon: "chevron.up"
                                            enabled: index > 0
                                            onClicked: order.moveConflictKind(index, index - 1)
                                        }
                                        GateButton {
                                            kind: "ghost"; size: "small"; iconOnly: true; icon: "chevron.down"
                                            enabled: index < list.count - 1
                                            onClicked: order.moveConflictKind(index, index + 1)
                                        }
                                    }
                                }
                            }
                        }
                        Row {
                            width: parent.width
                            spacing: 8
                            Text {
                                width: parent.width - restore.width - 8
                                text: "The higher kind wins, and the editor tells you in the read-back. Drag to reorder. The default follows a film editor’s well-known ranking of what matters most in a cut, feeling first."
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Gate.uiFont(11.5, 400)
                                color: Gate.text.tertiary
                            }
                            GateButton {
                                id: restore
                                objectName: "restoreConflictOrder"
                                kind: "ghost"
                                size: "small"
                                text: "Restore default"
                                enabled: !order.conflictIsDefault
                                onClicked: order.restoreConflictOrder()
                            }
                        }
                    }
                }
            }
        }
    }
}
