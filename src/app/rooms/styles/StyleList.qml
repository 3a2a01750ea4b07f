import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// The searchable list a film's style is picked from: "None", then the
// styles. Arrows move, Return or a click picks, and the caller closes it.
FocusScope {
    id: list
    objectName: "styleList"
    property var film
    // The film's style id; "" for none.
    property string chosen: ""
    signal pick(string id)
    implicitWidth: 460
    width: 460
    implicitHeight: 42 + scroller.height + 36
    focus: true

    StyleListModel {
        id: rows
        chosen: list.chosen
        onPicked: id => list.pick(id)
    }
    // Only a pointer that moves picks the row under it: a row made anew under
    // a pointer at rest, as the results change with the typing, leaves the
    // keys' choice for Return.
    PointerMoves { id: pointerMoves }

    // The popover keeps the list between openings: each opening starts it
    // afresh, with no search, the current choice lit and in view, and a
    // pointer that has not moved since picking nothing.
    function begin() {
        pointerMoves.forget();
        search.text = "";
        rows.query = "";
        rows.load(list.film);
        rows.start();
        scroller.contentItem.contentY = 0;
        const current = repeater.itemAt(rows.selected);
        if (current) list.reveal(current);
        search.forceActiveFocus();
    }
    Component.onCompleted: begin()
    onVisibleChanged: if (visible) begin()

    Rectangle { anchors.fill: parent; color: Gate.surface.panel }

    Item {
        id: bar
        width: parent.width
        height: 42
        Row {
            x: 14
            width: parent.width - 28
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "styleSearchIcon"
                symbol: "magnifyingglass"
                pixels: 12
                font.weight: Font.Medium
                color: Gate.text.tertiary
            }
            Item {
                width: parent.width - 22
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                GateText {
                    visible: search.text === ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Search styles"
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 400)
                    color: Gate.text.disabled
                    Accessible.ignored: true
                }
                TextInput {
                    id: search
                    objectName: "styleSearch"
                    anchors.fill: parent
                    verticalAlignment: TextInput.AlignVCenter
                    font: Gate.uiFont(13, 400)
                    color: Gate.text.primary
                    selectionColor: Gate.surface.hover
                    clip: true
                    onTextEdited: rows.query = text
                    Keys.onDownPressed: rows.down()
                    Keys.onUpPressed: rows.up()
                    Keys.onReturnPressed: rows.choose()
                    Keys.onEnterPressed: rows.choose()
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search styles"
                }
            }
        }
        SystemHairline { objectName: "styleSearchLine"; anchors.bottom: parent.bottom }
    }

    ScrollView {
        id: scroller
        objectName: "styleListScroll"
        y: bar.height
        width: parent.width
        height: Math.min(340, column.implicitHeight + 12)
        clip: true
        contentWidth: availableWidth
        // Stops at its ends, as the kit's scroll view does: Qt's overshoots them.
        Binding { target: scroller.contentItem; property: "boundsBehavior"; value: Flickable.StopAtBounds }
        // The desktop's indicator, where the plain scroll bar stood.
        ScrollBar.vertical: KitScrollIndicator {
            parent: scroller
            x: scroller.mirrored ? 0 : scroller.width - width
            y: scroller.topPadding
            height: scroller.availableHeight
        }
        Column {
            id: column
            x: 6
            y: 6
            width: scroller.availableWidth - 12
            spacing: 1
            GateText {
                objectName: "styleListEmpty"
                visible: rows.empty !== ""
                width: parent.width
                height: 40
                leftPadding: 12
                rightPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: rows.empty
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Repeater {
                id: repeater
                model: rows.rows
                Rectangle {
                    id: row
                    objectName: "styleRow"
                    required property var modelData
                    required property int index
                    readonly property bool highlighted: rows.selected === index
                    // Told to the item tree as the kit's lit rows are.
                    readonly property bool lit: highlighted
                    width: column.width
                    height: content.implicitHeight + 16
                    radius: 8
                    color: highlighted ? Gate.surface.hover : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessible
                    Accessible.selected: modelData.chosen
                    onHighlightedChanged: if (highlighted) list.reveal(row)
                    Row {
                        id: content
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 10
                        KitIcon {
                            objectName: "styleCheck"
                            y: 2
                            width: 14
                            symbol: "checkmark"
                            pixels: 11
                            font.bold: true
                            color: Gate.voice.director
                            opacity: row.modelData.chosen ? 1 : 0
                        }
                        Column {
                            objectName: "styleRowWords"
                            // The row's 10 before the space that ends it.
                            width: parent.width - 24 - 10
                            spacing: 2
                            GateText {
                                width: parent.width
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Gate.uiFont(13, 600)
                                color: Gate.text.primary
                            }
                            GateText {
                                width: parent.width
                                text: row.modelData.description
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font: Gate.font.small
                                color: Gate.text.secondary
                            }
                            GateText {
                                visible: row.modelData.contents !== ""
                                width: parent.width
                                text: row.modelData.contents
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Gate.font.caption
                                color: Gate.text.tertiary
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: if (pointerMoves.moved(mapToItem(null, mouseX, mouseY))) rows.selected = row.index
                        onPositionChanged: (mouse) => {
                            if (pointerMoves.moved(mapToItem(null, mouse.x, mouse.y))) rows.selected = row.index
                        }
                        onClicked: rows.pick(row.index)
                    }
                }
            }
        }
    }

    // Scrolls the highlighted row into view, no further than it needs.
    function reveal(item) {
        const flick = scroller.contentItem;
        const top = item.y + column.y;
        const bottom = top + item.height;
        if (top < flick.contentY) flick.contentY = top;
        else if (bottom > flick.contentY + flick.height) flick.contentY = bottom - flick.height;
    }

    Item {
        id: foot
        y: scroller.y + scroller.height
        width: parent.width
        height: 36
        SystemHairline { objectName: "styleFootLine"; anchors.top: parent.top }
        GateText {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "↑↓ to move, ↩ to choose"
            textFormat: Text.PlainText
            font: Gate.font.caption
            color: Gate.text.disabled
        }
        GateButton {
            objectName: "yourStyles"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            size: "small"
            text: "Your Styles…"
            onClicked: rows.openYourStyles(list.film)
        }
    }
}
