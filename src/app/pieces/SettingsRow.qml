import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// One setting: its label with the detail under it, and its control at the
// trailing end at its own size; a hairline across its top unless it is the
// card's first. Dimmed to half while disabled.
Item {
    id: row
    property string label
    property string detail
    property bool first: false
    property real minHeight: 44
    default property alias control: controls.data
    // A right-click on the row, for its context menu: `at` is the pointer, in the row.
    signal contextRequested(point at)
    width: parent ? parent.width : 520
    implicitHeight: Math.max(minHeight, words.implicitHeight + 20, controls.implicitHeight + 20)
    height: implicitHeight
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    // Lit while "settingsFlash" names this row and the row is on screen; the
    // key is emptied a second later on the kit clock (never while the clock
    // is held still for a picture), or at once when the row leaves the screen
    // while lit.
    property int flashRevision: 0
    readonly property bool flashNamed: (flashRevision, label !== "" && flashPrefs.value("settingsFlash") === label)
    readonly property bool flashed: flashNamed && visible
    function endFlash() {
        if (flashNamed) flashPrefs.set("settingsFlash", "");
    }
    // After the change has settled: emptying the key re-reads `flashed`.
    onFlashedChanged: {
        if (flashed) {
            flashFade.stop();
            return;
        }
        Qt.callLater(endFlash);
        flashFade.refresh();
        flashFade.restart();
    }
    Component.onDestruction: if (flashed) endFlash()
    SettingsPreferences {
        id: flashPrefs
        onChanged: key => { if (key === "settingsFlash") row.flashRevision++; }
    }
    Timer {
        id: flashEnd
        objectName: "flashEnd"
        interval: 1000
        running: row.flashed && !Gate.clockPinned()
        onTriggered: row.endFlash()
    }
    // In the group's card, the first and last rows' light takes its corners.
    ClippedFill {
        objectName: "rowFlash"
        anchors.fill: parent
        visible: row.flashed
        color: Gate.surface.hover
    }
    // The light going out once the flash has ended.
    ClippedFill {
        id: flashFading
        anchors.fill: parent
        visible: opacity > 0
        opacity: 0
        color: Gate.surface.hover
        MotionAnimation {
            id: flashFade
            motion: "settle"
            target: flashFading
            property: "opacity"
            from: 1
            to: 0
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => row.contextRequested(Qt.point(mouse.x, mouse.y))
    }
    SystemHairline {
        objectName: "rowHairline"
        visible: !row.first
        width: parent.width
    }
    // Web-style lines, 1.45 and 1.4 times their sizes.
    Column {
        id: words
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, parent.width - 28 - (controls.implicitWidth > 0 ? controls.implicitWidth + 16 : 0))
        spacing: 2
        GateText {
            objectName: "rowLabel"
            width: parent.width
            text: row.label
            wrapMode: Text.WordWrap
            font: Gate.font.body
            leading: 13 * (1.45 - 1.19)
            color: Gate.text.primary
        }
        GateText {
            objectName: "rowDetail"
            visible: row.detail !== ""
            width: parent.width
            text: row.detail
            wrapMode: Text.WordWrap
            font: Gate.uiFont(11.5, 400)
            leading: 11.5 * (1.4 - 1.19)
            color: Gate.text.tertiary
        }
    }
    Row {
        id: controls
        objectName: "rowControls"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Accessible.name: row.label
        Accessible.description: row.detail
    }
}
