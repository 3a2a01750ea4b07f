import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// One action of the Shortcuts pane: its label, "Edited" when its key is the
// director's, then its keys: a button to record a new key, the recording box
// ("Press keys…", or the clashing keys), or plain caps for a fixed key.
// Under it, while its clash waits, the line with Replace and Cancel.
Column {
    id: item
    property var row: ({})
    property bool first: false
    property var recorder: null
    signal record(string action)
    readonly property bool recording: recorder !== null && recorder.action === row.action
    readonly property bool clashing: recording && recorder.conflictWaiting

    SettingsRow {
        objectName: "shortcutRow"
        width: parent.width
        label: item.row.label || ""
        first: item.first
        GateText {
            objectName: "shortcutEdited"
            visible: item.row.edited === true
            anchors.verticalCenter: parent.verticalCenter
            text: "Edited"
            textFormat: Text.PlainText
            font: Gate.uiFont(11.5, 400)
            color: Gate.text.tertiary
        }
        Item {
            objectName: "recordingBox"
            visible: item.recording
            anchors.verticalCenter: parent.verticalCenter
            width: boxText.implicitWidth + 20
            height: 24
            GateFieldBackground {
                anchors.fill: parent
                focused: !item.clashing
                error: item.clashing
            }
            GateText {
                id: boxText
                objectName: "recordingText"
                anchors.centerIn: parent
                text: item.clashing ? item.recorder.conflictKeys : "Press keys…"
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 400)
                color: Gate.text.secondary
            }
        }
        Item {
            objectName: "shortcutKeys-" + (item.row.action || "")
            visible: !item.recording
            anchors.verticalCenter: parent.verticalCenter
            width: keys.visible ? keys.implicitWidth : noKeys.implicitWidth
            height: Math.max(keys.implicitHeight, noKeys.implicitHeight)
            readonly property string help: item.row.customizable ? "Click to record a new shortcut. ⌫ clears it." : ""
            // A key one can change is a stop of the pane's tab order; Space records it.
            readonly property bool tabStop: item.row.customizable === true
            readonly property real radius: 4
            Keys.onSpacePressed: item.record(item.row.action)
            Keys.onReturnPressed: item.record(item.row.action)
            Keys.onEnterPressed: item.record(item.row.action)
            FocusRing {}
            KeyCaps {
                id: keys
                visible: (item.row.caps || []).length > 0
                anchors.verticalCenter: parent.verticalCenter
                keys: item.row.caps || []
            }
            GateText {
                id: noKeys
                objectName: "shortcutNone"
                visible: !keys.visible
                anchors.verticalCenter: parent.verticalCenter
                text: "None"
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 400)
                color: Gate.text.disabled
            }
            MouseArea {
                anchors.fill: parent
                enabled: item.row.customizable === true
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                hoverEnabled: true
                onClicked: item.record(item.row.action)
            }
        }
    }
    Item {
        objectName: "conflictLine"
        visible: item.clashing
        width: parent.width
        height: visible ? 32 : 0
        GateText {
            objectName: "conflictText"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -5
            text: item.clashing ? item.recorder.conflictLine : ""
            textFormat: Text.PlainText
            font: Gate.uiFont(11.5, 400)
            color: Gate.state.alert
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -5
            spacing: 8
            GateButton {
                objectName: "conflictReplace"
                size: "small"
                text: "Replace"
                onClicked: item.recorder.replace()
            }
            GateButton {
                objectName: "conflictCancel"
                size: "small"
                kind: "ghost"
                text: "Cancel"
                onClicked: item.recorder.stop()
            }
        }
    }
}
