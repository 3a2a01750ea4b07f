import QtQuick
import Korvessan.Kit
import Korvessan.Settings

// One setting: its label with the detail under it, and its control at the
// trailing end; a hairline across its top unless it is the group's first.
Item {
    id: row
    property string label
    property string detail
    property bool first: false
    property real minHeight: 44
    default property alias control: controls.data
    // A right-click on the row, for its context menu.
    signal contextRequested
    width: parent ? parent.width : 520
    height: Math.max(minHeight, words.implicitHeight + 20, controls.childrenRect.height + 20)
    opacity: enabled ? 1 : 0.5
    // Lit while "settingsFlash" names this row; the key is emptied a second
    // later, also when the row leaves the screen first.
    property int flashRevision: 0
    readonly property bool flashed: (flashRevision, label !== "" && flashPrefs.value("settingsFlash") === label)
    SettingsPreferences {
        id: flashPrefs
        onChanged: key => { if (key === "settingsFlash") row.flashRevision++; }
    }
    Timer {
        id: flashEnd
        interval: 1000
        running: row.flashed
        onTriggered: flashPrefs.set("settingsFlash", "")
    }
    Component.onDestruction: if (flashed) flashPrefs.set("settingsFlash", "")
    Rectangle {
        objectName: "rowFlash"
        anchors.fill: parent
        visible: row.flashed
        radius: 8
        color: Gate.surface.hover
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: row.contextRequested()
    }
    Rectangle {
        visible: !row.first
        x: 14
        width: parent.width - 28
        height: 1
        color: Gate.line.subtle
    }
    Column {
        id: words
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 28 - controls.childrenRect.width - 16
        spacing: 2
        Text {
            objectName: "rowLabel"
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.body
            color: Gate.text.primary
        }
        Text {
            objectName: "rowDetail"
            visible: row.detail !== ""
            width: parent.width
            text: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
