import QtQuick
import Korvessan
import Korvessan.Kit

// The short list of notes handed over: number, where the note starts, its
// words and a marker; single hairlines between rows.
Rectangle {
    id: list
    objectName: "compactNoteList"
    // Rows as the turnover sheet's model gives them.
    property var rows: []
    property var footage: []
    // Whether a click on a row picks its note.
    property bool picks: false
    signal picked(string id)

    implicitHeight: column.implicitHeight + 2
    radius: 10
    color: "transparent"
    border.color: Gate.line.subtle
    border.width: 1

    Column {
        id: column
        x: 1
        y: 1
        width: list.width - 2
        Repeater {
            model: list.rows
            delegate: Item {
                id: row
                objectName: "compactNoteRow"
                required property var modelData
                required property int index
                width: column.width
                height: index > 0 ? 37 : 36
                Accessible.role: Accessible.Button
                Accessible.name: modelData.spoken
                Accessible.onPressAction: if (list.picks) list.picked(row.modelData.id)
                // A row that picks its note is a stop of the sheet's tab order; Space picks.
                readonly property bool tabStop: list.picks
                readonly property real radius: 0
                Keys.onSpacePressed: list.picked(row.modelData.id)
                Keys.onReturnPressed: list.picked(row.modelData.id)
                Keys.onEnterPressed: list.picked(row.modelData.id)
                FocusRing { anchors.margins: 1 }
                Hairline {
                    visible: row.index > 0
                    width: row.width
                }
                Row {
                    x: 12
                    y: row.index > 0 ? 1 : 0
                    width: row.width - 24
                    height: 36
                    spacing: 10
                    NoteNumber {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        number: row.modelData.number
                        outside: row.modelData.outside
                        size: 12
                    }
                    Item {
                        width: 64
                        height: 36
                        Chip {
                            objectName: "compactNoteAnchor"
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.anchor
                            mono: true
                            style: row.modelData.outside ? "plain" : "director"
                        }
                    }
                    // The words on one line, ending in an ellipsis where they
                    // don't fit: the mentions' field can't elide by itself.
                    TextMetrics {
                        id: fitted
                        font: words.font
                        text: row.modelData.words
                        elide: Text.ElideRight
                        elideWidth: words.width
                    }
                    MentionText {
                        id: words
                        objectName: "compactNoteWords"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 22 - 64 - marker.width - 30
                        text: fitted.elidedText
                        footage: list.footage
                        wrapMode: TextEdit.NoWrap
                        clip: true
                        font: Gate.uiFont(12.5, 400)
                    }
                    Item {
                        id: marker
                        width: lockChip.visible ? lockChip.width : kindChip.visible ? kindChip.width : dash.width
                        height: 36
                        Chip {
                            id: lockChip
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.modelData.locked
                            text: "Locked scene"
                            icon: "lock.fill"
                        }
                        LabelChip {
                            id: kindChip
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !row.modelData.locked && row.modelData.kind !== ""
                            text: row.modelData.kind
                        }
                        GateText {
                            id: dash
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !lockChip.visible && !kindChip.visible
                            text: "—"
                            textFormat: Text.PlainText
                            font: Gate.uiFont(12.5, 400)
                            color: Gate.text.disabled
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: list.picks
                    onClicked: list.picked(row.modelData.id)
                }
            }
        }
    }
}
