import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// The film's history, newest first: every kept cut and the events that
// change how it may be recut or looks. The rows are read from the film view
// on every change; the popover keeps only which row the pointer is over.
Column {
    id: popover
    objectName: "cutsList"
    required property var view
    property string hovered: ""
    // Rows are read only while the popover shows: a closed one would read
    // every kept revision as the film opens.
    property bool live: true
    // Each showing starts with no row under the pointer: one it rested on as
    // the popover went shows no actions of its own when it comes back.
    onLiveChanged: if (live) hovered = ""
    onVisibleChanged: if (visible) hovered = ""
    readonly property var rows: view && live ? view.cutsList : []

    width: 360
    bottomPadding: 2
    Accessible.role: Accessible.List
    Accessible.name: "Cuts, newest first"

    Item {
        width: parent.width
        height: header.implicitHeight + 20
        // Its two words stand centred on one line: the label's line is a
        // point shorter than the small text's.
        Row {
            id: header
            x: 14
            y: 12
            width: parent.width - 28
            SectionLabel {
                id: caption
                objectName: "cutsCaption"
                // Centred to the half point: the anchor would round it.
                y: (header.height - height) / 2
                text: "Cuts"
            }
            Item { width: header.width - caption.width - newest.width; height: 1 }
            GateText {
                id: newest
                objectName: "cutsNewestFirst"
                y: (header.height - height) / 2
                text: "Newest first"
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.disabled
            }
        }
    }

    Flickable {
        id: list
        width: parent.width
        height: Math.min(rowsColumn.implicitHeight, 420)
        contentHeight: rowsColumn.implicitHeight
        interactive: rowsColumn.implicitHeight > 420
        clip: interactive
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KitScrollIndicator { visible: list.interactive && size < 1 }

        Column {
            id: rowsColumn
            x: 6
            width: list.width - 12
            spacing: 2
            Repeater {
                model: popover.rows
                delegate: Loader {
                    required property var modelData
                    width: rowsColumn.width
                    sourceComponent: modelData.kind === "cut" ? cutRow : eventRow
                    property var row: modelData
                }
            }
        }
    }

    Item {
        width: parent.width
        height: foot.implicitHeight + 20
        HairlineBorder { topEdge: true }
        GateText {
            id: foot
            x: 14
            y: 10
            width: parent.width - 28
            text: "Every cut is kept."
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }

    Component {
        id: cutRow
        Item {
            id: cut
            readonly property var row: parent ? parent.row : ({})
            readonly property bool showsActions: popover.hovered === row.id || row.watched
            objectName: "cut-" + row.id
            implicitHeight: content.implicitHeight + 16
            Accessible.role: Accessible.Button
            Accessible.name: row.name + ", " + row.summary
            Accessible.selected: row.watched
            Accessible.onPressAction: popover.view.watchCut(row.id)

            Rectangle {
                anchors.fill: parent
                visible: cut.row.watched
                radius: 8
                color: Gate.surface.raised
                border.width: 1
                // The edge lies over the raised fill, as a line drawn inside it.
                border.color: Gate.over(Gate.line.subtle, color)
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onEntered: popover.hovered = cut.row.id
                // A later row's enter may come first: only this row's hover clears.
                onExited: if (popover.hovered === cut.row.id) popover.hovered = ""
                onClicked: popover.view.watchCut(cut.row.id)
            }
            Column {
                id: content
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8
                Row {
                    spacing: 8
                    width: parent.width
                    Item {
                        width: 18
                        height: 14
                        Rectangle {
                            objectName: "marker"
                            x: 5
                            y: 6
                            width: 8
                            height: 8
                            radius: 1.5
                            rotation: 45
                            color: cut.row.latest ? "transparent" : Gate.text.disabled
                            PrismFill {
                                anchors.fill: parent
                                radius: parent.radius
                                visible: cut.row.latest
                            }
                        }
                    }
                    Column {
                        width: parent.width - 26
                        spacing: 2
                        Row {
                            width: parent.width
                            spacing: 8
                            GateText {
                                id: name
                                objectName: "cutName"
                                // A long name gives way to the time and length beside it.
                                width: Math.min(implicitWidth, parent.width - when.width - length.width - 30)
                                elide: Text.ElideRight
                                text: cut.row.name
                                textFormat: Text.PlainText
                                font: Gate.brandFont(14, 112, 700)
                                color: Gate.text.primary
                            }
                            GateText {
                                id: when
                                anchors.baseline: name.baseline
                                text: cut.row.time
                                textFormat: Text.PlainText
                                font.family: Gate.font.mono.family
                                font.pointSize: Gate.font.caption.pointSize
                                color: Gate.text.disabled
                            }
                            Item {
                                width: Math.max(6, parent.width - name.width - when.width - length.width - 24)
                                height: 1
                            }
                            GateText {
                                id: length
                                anchors.baseline: name.baseline
                                visible: cut.row.duration !== ""
                                text: cut.row.duration
                                textFormat: Text.PlainText
                                font: Gate.font.mono
                                color: Gate.text.tertiary
                            }
                        }
                        GateText {
                            objectName: "summary"
                            width: parent.width
                            text: cut.row.summary
                            textFormat: Text.PlainText
                            font: Gate.font.small
                            color: Gate.text.tertiary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
                Row {
                    objectName: "actions"
                    visible: cut.showsActions
                    x: 26
                    spacing: 6
                    GateButton {
                        id: watchThrough
                        objectName: "watchThrough"
                        kind: "ghost"
                        size: "small"
                        icon: "play.fill"
                        iconPixels: 8
                        iconWeight: Font.DemiBold
                        text: "Watch through"
                        onClicked: popover.view.watchCutThrough(cut.row.id)
                    }
                    GateButton {
                        objectName: "compareWith"
                        visible: cut.row.compareTitle !== ""
                        width: Math.min(implicitWidth, content.width - 26 - watchThrough.width - 6)
                        kind: "ghost"
                        size: "small"
                        icon: "rectangle.split.2x1"
                        iconPixels: 9
                        iconWeight: Font.DemiBold
                        text: cut.row.compareTitle
                        help: "Both cuts side by side, on one playhead"
                        onClicked: popover.view.compareCut(cut.row.id)
                    }
                }
            }
        }
    }

    Component {
        id: eventRow
        Item {
            id: event
            readonly property var row: parent ? parent.row : ({})
            objectName: row.id
            implicitHeight: Math.max(label.implicitHeight, 14) + 10
            Accessible.role: Accessible.StaticText
            Accessible.name: row.label + ", " + row.time
            Row {
                x: 8
                y: 5
                width: parent.width - 16
                spacing: 8
                KitIcon {
                    objectName: "eventIcon"
                    width: 18
                    anchors.verticalCenter: label.verticalCenter
                    symbol: event.row.icon
                    pixels: 10
                    font.weight: Font.Medium
                    color: Gate.text.tertiary
                }
                GateText {
                    id: label
                    width: Math.min(implicitWidth, parent.width - 18 - time.width - 30)
                    elide: Text.ElideRight
                    text: event.row.label
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.secondary
                }
                Item {
                    width: Math.max(6, parent.width - 18 - label.width - time.width - 24)
                    height: 1
                }
                GateText {
                    id: time
                    anchors.verticalCenter: label.verticalCenter
                    text: event.row.time
                    textFormat: Text.PlainText
                    font.family: Gate.font.mono.family
                    font.pointSize: Gate.font.caption.pointSize
                    color: Gate.text.disabled
                }
            }
        }
    }
}
