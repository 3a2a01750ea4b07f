import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Notes

// Notes turned over that the editor hasn't picked up yet: the ways forward,
// and the notes handed over.
KitScrollView {
    id: body
    objectName: "waitingBody"
    required property var cutting
    required property var sheet
    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: 12
        width: body.width - 24
        topPadding: 14
        bottomPadding: 14
        spacing: 14
        Loader {
            width: parent.width
            sourceComponent: body.cutting.startsEditor ? runsNotice : ownNotice
        }
        SectionLabel { text: "Turned over" }
        CompactNoteList {
            width: parent.width
            rows: body.cutting.handedOver
            footage: body.cutting.footage
        }
    }
    Component {
        id: runsNotice
        EditorWaitingNotice {
            width: column.width
            cutting: body.cutting
        }
    }
    Component {
        id: ownNotice
        Notice {
            width: column.width
            tone: "plain"
            Row {
                spacing: 8
                KitIcon {
                    objectName: "waitingClock"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "clock"
                    pixels: 11
                    font.weight: Font.Medium
                    color: Gate.text.tertiary
                }
                GateText {
                    objectName: "waitingTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Your editor hasn’t picked this up yet"
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 600)
                    color: Gate.text.primary
                }
            }
            NoticeText {
                width: parent.width
                text: "Turning over in Korvessan doesn’t wake your editor. Ask it to pick up these notes, and its read-back appears here before anything is cut."
                small: body.cutting.turnedOverLine
            }
            // The two ways forward stand in a row, the second under the first
            // where the notice is too narrow for both.
            FlowLayout {
                objectName: "waitingActions"
                width: parent.width
                spacing: 8
                lineSpacing: 8
                GateButton {
                    objectName: "copyRequest"
                    kind: "normal"
                    size: "regular"
                    icon: "doc.on.doc"
                    text: "Copy request for your editor"
                    onClicked: body.cutting.act("copyEditorRequest")
                }
                GateButton {
                    objectName: "takeNotesBack"
                    kind: "ghost"
                    size: "regular"
                    text: "Take notes back"
                    readonly property string help: "Return these notes to written so you can change them"
                    onClicked: body.cutting.takeNotesBack()
                }
            }
        }
    }
}
