import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The layer over the picture: the selected note's box near its moment, the
// box and stretch tools' hints, and the drags that draw, move and resize a
// box. The drag machine and every rule live in RegionLayerModel; this only
// draws and feeds it pointer events.
Item {
    id: layer
    // The film's model object.
    property var film: null
    // Where the picture sits, in this item's coordinates.
    property rect pictureRect: Qt.rect(0, 0, width, height)
    readonly property alias core: core
    property bool hovered: hover.hovered
    property bool settled: false
    Component.onCompleted: settled = true

    RegionLayerModel {
        id: core
        film: layer.film
        pictureWidth: layer.pictureRect.width
        pictureHeight: layer.pictureRect.height
    }

    Item {
        id: picture
        objectName: "regionPicture"
        x: layer.pictureRect.x
        y: layer.pictureRect.y
        width: layer.pictureRect.width
        height: layer.pictureRect.height
        clip: true

        // The whole picture shows the selection pointer while the box tool is on.
        HoverHandler {
            id: hover
            cursorShape: core.boxTool ? Qt.CrossCursor : Qt.ArrowCursor
        }

        RegionOverlay {
            id: overlay
            objectName: "regionOverlay"
            anchors.fill: parent
            // Going, the box fades where it stood, with its label.
            property rect heldBox: Qt.rect(0, 0, 0, 0)
            property string heldLabel: ""
            region: core.shown ? core.box : heldBox
            label: core.shown ? core.label : heldLabel
            editing: core.boxTool || (core.interactive && layer.hovered)
            dim: 0.35
            opacity: core.shown ? 1 : 0
            visible: opacity > 0
            MotionBehavior on opacity {
                // Not the first showing, nor while the clock is held still.
                enabled: layer.settled && !Gate.clockPinned()
                motion: "snap"
            }
        }
        function holdBox() {
            if (!core.shown) return;
            overlay.heldBox = core.box;
            overlay.heldLabel = core.label;
        }
        Component.onCompleted: holdBox()
        Connections {
            target: core
            function onChanged() { picture.holdBox(); }
        }
        // The box for a screen reader: one element, its size and place spoken.
        Item {
            objectName: "regionSpoken"
            visible: core.shown
            x: core.box.x * picture.width
            y: core.box.y * picture.height
            width: core.box.width * picture.width
            height: core.box.height * picture.height
            readonly property string text: core.spoken
            Accessible.role: Accessible.Graphic
            Accessible.name: text
        }

        // Presses anywhere on the picture reach the drag while it is taken.
        MouseArea {
            id: drags
            objectName: "regionDrags"
            anchors.fill: parent
            enabled: core.interactive || core.dragging
            preventStealing: true
            acceptedButtons: Qt.LeftButton
            property real startX: 0
            property real startY: 0
            onPressed: mouse => {
                startX = mouse.x;
                startY = mouse.y;
                core.change(startX, startY, mouse.x, mouse.y, (mouse.modifiers & Qt.ShiftModifier) !== 0);
            }
            onPositionChanged: mouse => core.change(startX, startY, mouse.x, mouse.y,
                                                    (mouse.modifiers & Qt.ShiftModifier) !== 0)
            onReleased: core.end()
            onCanceled: core.end()
        }

        // The pointer zones of an editable box: an open hand inside, resize
        // arrows on the eight handles.
        Item {
            id: zones
            objectName: "regionZones"
            visible: core.shown && core.interactive
            readonly property real bx: core.box.x * picture.width
            readonly property real by: core.box.y * picture.height
            readonly property real bw: core.box.width * picture.width
            readonly property real bh: core.box.height * picture.height
            Item {
                x: zones.bx + (zones.bw - width) / 2
                y: zones.by + (zones.bh - height) / 2
                width: Math.max(zones.bw - 12, 0)
                height: Math.max(zones.bh - 12, 0)
                HoverHandler {
                    enabled: !core.boxTool
                    cursorShape: Qt.OpenHandCursor
                }
            }
            Repeater {
                // Top-left clockwise, as the drag machine searches them.
                model: [[0, 0, Qt.SizeFDiagCursor], [0.5, 0, Qt.SizeVerCursor], [1, 0, Qt.SizeBDiagCursor],
                        [1, 0.5, Qt.SizeHorCursor], [1, 1, Qt.SizeFDiagCursor], [0.5, 1, Qt.SizeVerCursor],
                        [0, 1, Qt.SizeBDiagCursor], [0, 0.5, Qt.SizeHorCursor]]
                Item {
                    required property var modelData
                    x: zones.bx + modelData[0] * zones.bw - 7
                    y: zones.by + modelData[1] * zones.bh - 7
                    width: 14
                    height: 14
                    HoverHandler { cursorShape: modelData[2] }
                }
            }
        }

        Loader {
            objectName: "stretchHint"
            active: core.stretchTool && !core.boxTool
            anchors.horizontalCenter: parent.horizontalCenter
            y: 14
            sourceComponent: RegionHint { text: "Drag along the timeline to mark a stretch." }
        }
        Loader {
            objectName: "boxHint"
            active: core.boxTool
            anchors.horizontalCenter: parent.horizontalCenter
            y: 14
            sourceComponent: RegionHint { text: "Drag a box around what you mean." }
        }
        HUDTag {
            objectName: "regionSize"
            visible: core.boxTool && core.shown
            text: core.sizeTag
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 12
            anchors.bottomMargin: 12
        }
    }
}
