import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// The breakdown room: its empty and waiting states, else the nav of setups
// beside the list of shots and the selected shot's inspector.
Rectangle {
    id: room
    objectName: "breakdownRoom"
    required property var film
    property string previewShot: ""
    readonly property alias view: page
    color: Gate.surface.ground

    BreakdownRoomView {
        id: page
        previewShot: room.previewShot
        film: room.film
    }

    EmptyStateView {
        objectName: "breakdownEmpty"
        anchors.fill: parent
        visible: page.shows !== "page"
        title: page.emptyTitle
        message: page.emptyMessage
        GateProgress {
            visible: page.shows === "waiting"
            width: 160
            agent: true
        }
        GateButton {
            objectName: "openScript"
            visible: page.shows === "empty"
            text: "Open Script"
            kind: "normal"
            size: "large"
            onClicked: page.openScript()
        }
    }

    Row {
        anchors.fill: parent
        visible: page.shows === "page"

        // The nav: the order, the setups by whether a camera is needed, the
        // next shoot and the footer.
        Rectangle {
            id: nav
            objectName: "breakdownNav"
            width: 240
            height: parent.height
            color: "transparent"
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Gate.line.subtle
            }
            Column {
                x: 8
                y: 14
                width: parent.width - 16
                spacing: 1

                Item {
                    width: parent.width
                    height: order.implicitHeight + 12
                    GateSegmented {
                        id: order
                        objectName: "breakdownOrder"
                        x: 9
                        width: parent.width - 18
                        options: [{value: "setup", title: "By setup"}, {value: "script", title: "Script order"}]
                        selection: page.order
                        onChosen: (value) => page.order = value
                    }
                }
                Item {
                    visible: page.toShoot.length > 0
                    width: parent.width
                    height: visible ? toShootLabel.implicitHeight + 8 : 0
                    SectionLabel { id: toShootLabel; x: 9; text: "To shoot" }
                }
                Repeater {
                    model: page.toShoot
                    OutlineRow {
                        required property var modelData
                        objectName: "setup-" + modelData.setupID
                        width: nav.width - 16
                        title: modelData.title
                        count: modelData.count
                        on: modelData.on
                        onActivated: page.chooseSetup(modelData.setupID)
                    }
                }
                Item {
                    visible: page.noCamera.length > 0
                    width: parent.width
                    height: visible ? noCameraLabel.implicitHeight + 28 : 0
                    SectionLabel { id: noCameraLabel; x: 9; y: 20; text: "No camera" }
                }
                Repeater {
                    model: page.noCamera
                    OutlineRow {
                        required property var modelData
                        objectName: "setup-" + modelData.setupID
                        width: nav.width - 16
                        title: modelData.title
                        count: modelData.count
                        on: modelData.on
                        onActivated: page.chooseSetup(modelData.setupID)
                    }
                }
                Item {
                    visible: page.nextShoot
                    width: parent.width
                    height: visible ? nextShootLabel.implicitHeight + 28 : 0
                    SectionLabel { id: nextShootLabel; x: 9; y: 20; text: "Next shoot" }
                }
                OutlineRow {
                    objectName: "pickups"
                    visible: page.nextShoot
                    width: parent.width
                    title: "Pickups"
                    icon: "film"
                    count: page.pickups
                    onActivated: page.choosePickups()
                }
                Column {
                    x: 9
                    width: parent.width - 18
                    topPadding: 18
                    spacing: 8
                    GateButton {
                        objectName: "printShootList"
                        visible: page.canPrint
                        text: "Print shoot list…"
                        icon: "printer"
                        kind: "ghost"
                        size: "small"
                        onClicked: page.printShootList()
                    }
                    GateText {
                        objectName: "breakdownHelp"
                        width: parent.width
                        text: page.help
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Gate.font.caption
                        color: Gate.text.tertiary
                    }
                }
            }
        }

        // The list of shots; it reports its width for the sizes of its rows.
        Item {
            id: list
            width: parent.width - nav.width - (inspector.visible ? inspector.width : 0)
            height: parent.height
            onWidthChanged: page.available = width
            Component.onCompleted: page.available = width
            readonly property int step: page.widthClass === "wide" ? 2 : page.widthClass === "medium" ? 1 : 0
            function sized(values) { return values[list.step] }

            ListView {
                id: shots
                objectName: "breakdownList"
                // The side padding is inside the scroll view, so its
                // indicator runs beside the rows, not over their ends.
                anchors.fill: parent
                topMargin: 22
                bottomMargin: 22
                clip: true
                model: page.items
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: KitScrollIndicator {}
                // The head's texts wrap once the list has its width: the
                // page opens at its head all the same.
                readonly property HoldAtHead headHold: HoldAtHead { flickable: shots }
                readonly property real contentWide: Math.max(0, Math.min(1560, width - 64))
                readonly property real contentX: Math.max(32, (width - contentWide) / 2)
                header: Item {
                    width: shots.width
                    height: head.height
                    BreakdownHead { id: head; x: shots.contentX; width: shots.contentWide; page: room.view }
                }
                delegate: Item {
                    id: slot
                    required property var modelData
                    width: shots.width
                    height: rowLoader.height
                    Loader {
                        id: rowLoader
                        objectName: "breakdownRowSlot"
                        x: shots.contentX
                        width: shots.contentWide
                        sourceComponent: slot.modelData.kind === "group" ? groupHead : shotRow
                        property var entry: slot.modelData
                    }
                }
            }
            // A nav click brings its setup or shot to the top, gliding there
            // (or the reduced motion's way while reduce motion holds).
            Connections {
                target: page
                function onChanged() {
                    if (page.jump === "") return;
                    const items = page.items;
                    for (let i = 0; i < items.length; ++i)
                        if (items[i].id === page.jump) {
                            jumpGlide.stop();
                            const from = shots.contentY;
                            shots.positionViewAtIndex(i, ListView.Beginning);
                            const to = shots.contentY;
                            shots.contentY = from;
                            jumpGlide.refresh();
                            jumpGlide.from = from;
                            jumpGlide.to = to;
                            jumpGlide.start();
                            break;
                        }
                    page.jumped();
                }
            }
            MotionAnimation {
                id: jumpGlide
                objectName: "jumpGlide"
                target: shots
                property: "contentY"
                motion: "glide"
            }
            Component {
                id: groupHead
                BreakdownGroupHead {
                    item: parent ? parent.entry : ({})
                    step: list.step
                }
            }
            Component {
                id: shotRow
                BreakdownShotRow {
                    item: parent ? parent.entry : ({})
                    step: list.step
                    onChosen: page.select(item.id)
                }
            }
        }

        Item {
            id: inspector
            visible: page.selectedCode !== ""
            width: 360
            height: parent.height
            // Each shot's inspector is its own: selecting another builds it
            // afresh, its drafts, focus and scroll at their start.
            // A string, so the page's other changes leave it as it is.
            readonly property string shotID: page.selected
            Repeater {
                model: [inspector.shotID]
                delegate: ShotInspector {
                    objectName: "shotInspector"
                    width: inspector.width
                    height: inspector.height
                    room: page
                }
            }
        }
    }
}
