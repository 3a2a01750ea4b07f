import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Looks

// Picking the film's look on pictures of the film: the large picture, the
// hint to compare and the stills on the left; the strength, the look tiles
// and the filters on the right; where it goes and the two buttons below.
// Everything is the looks model's; the sheet only shows it and asks.
FocusScope {
    id: sheet
    // Taken down and fading, it takes no key.
    property bool leaving: false
    objectName: "lookSheet"
    required property var film
    width: 1120
    height: 720
    focus: true

    LookSheetView { id: lookView; film: sheet.film }
    function dismiss() { lookView.close() }
    Component.onCompleted: forceActiveFocus()

    Accessible.role: Accessible.Dialog
    Accessible.name: "Look"

    function textHasFocus() {
        const item = Window.activeFocusItem
        return !!item && (item instanceof TextInput || item instanceof TextEdit)
    }
    // Held backslash compares; a release that only repeats is no let-go.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Backslash) event.accepted = lookView.compareKey(true, sheet.textHasFocus())
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Backslash && !event.isAutoRepeat) event.accepted = lookView.compareKey(false, false)
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !sheet.leaving
        onActivated: lookView.use()
    }

    component Label: GateText {
        textFormat: Text.PlainText
        font: Gate.uiFont(12, 400)
        color: Gate.text.tertiary
    }

    Column {
        width: parent.width
        Row {
            // The picture column.
            Rectangle {
                objectName: "lookPictureColumn"
                width: 760
                height: 665
                clip: true
                color: Gate.surface.canvas
                Column {
                    anchors.centerIn: parent
                    LookPicture {
                        objectName: "largePicture"
                        width: 720
                        height: 405
                        radius: 2
                        source: lookView
                        key: "picture"
                        art: lookView.picture.art || "dusk"
                        ClearOfGrain.clear: true
                        Accessible.role: Accessible.Graphic
                        Accessible.name: lookView.picture.spoken || ""
                    }
                    Item { width: 1; height: 12 }
                    Row {
                        objectName: "compareHint"
                        height: 22
                        spacing: 8
                        anchors.horizontalCenter: parent.horizontalCenter
                        Label { text: "Hold"; anchors.verticalCenter: parent.verticalCenter }
                        Kbd { text: "\\"; anchors.verticalCenter: parent.verticalCenter }
                        Label { text: "to compare"; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Item { width: 1; height: 18 }
                    Row {
                        id: stillRow
                        objectName: "stills"
                        width: 720
                        spacing: 8
                        // Equal shares of the row; one or two stills (a film of
                        // one scene, a preview that failed) take a fifth each, as
                        // a half or the whole would stand taller than the column
                        // and run under the footer.
                        readonly property int shares: lookView.stills.length <= 2 ? 5 : lookView.stills.length
                        readonly property real itemWidth: lookView.stills.length > 0
                            ? (720 - 8 * (shares - 1)) / shares : 0
                        Repeater {
                            // By count, so a still made large keeps its item
                            // and the keyboard on it.
                            model: lookView.stills.length
                            Item {
                                id: still
                                required property int index
                                readonly property var modelData: lookView.stills[index] || ({})
                                objectName: "still-" + modelData.id
                                width: stillRow.itemWidth
                                height: stillColumn.implicitHeight
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.spoken
                                Accessible.onPressAction: lookView.toggleStill(modelData.id)
                                // A stop of the sheet's tab order; Space shows it large.
                                readonly property bool tabStop: true
                                readonly property real radius: 2
                                Keys.onSpacePressed: lookView.toggleStill(modelData.id)
                                FocusRing {}
                                Column {
                                    id: stillColumn
                                    width: still.width
                                    spacing: 7
                                    LookPicture {
                                        width: still.width
                                        height: still.width * 9 / 16
                                        radius: 2
                                        hairline: true
                                        selected: still.modelData.selected
                                        source: lookView
                                        key: "still:" + still.modelData.id
                                        art: still.modelData.art
                                        ClearOfGrain.clear: true
                                    }
                                    GateText {
                                        width: still.width
                                        text: still.modelData.label
                                        textFormat: Text.PlainText
                                        font: Gate.uiFont(10.5, 500, true)
                                        color: Gate.text.tertiary
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: lookView.toggleStill(still.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
            // The panel.
            Item {
                width: 360
                height: 665
                Rectangle { width: 1; height: parent.height; color: Gate.line.subtle }
                Column {
                    x: 20
                    y: 20
                    width: 320
                    spacing: 13
                    // Strength.
                    Item {
                        width: 320
                        height: 18
                        SectionLabel { text: "Looks"; anchors.verticalCenter: parent.verticalCenter }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Label { text: "Strength"; anchors.verticalCenter: parent.verticalCenter }
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                LookSlider {
                                    objectName: "strengthSlider"
                                    width: 100
                                    label: "Strength"
                                    value: lookView.strength
                                    enabled: lookView.strengthEnabled
                                    onMoved: (v) => lookView.setStrength(v)
                                }
                                Item { width: 6; height: 1 }
                            }
                            GateText {
                                objectName: "strengthPercent"
                                anchors.verticalCenter: parent.verticalCenter
                                text: lookView.strengthText
                                textFormat: Text.PlainText
                                font: Gate.uiFont(11, 500, true)
                                color: Gate.text.secondary
                            }
                        }
                    }
                    // The tile groups.
                    // By count at every level, so a tile picked keeps its
                    // item and the keyboard on it.
                    Repeater {
                        model: lookView.groups.length
                        Column {
                            id: group
                            required property int index
                            readonly property var modelData: lookView.groups[index] || ({})
                            spacing: 7
                            Row {
                                height: 11
                                spacing: 7
                                GemMark {
                                    id: groupGem
                                    objectName: "groupGem"
                                    visible: group.modelData.byEditor
                                    size: 6
                                    // Its own frame, not the kit's 8.
                                    width: 6
                                    height: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                SectionLabel {
                                    objectName: "groupName"
                                    // A folder's name gives way at the panel's edge.
                                    width: Math.min(implicitWidth,
                                                    320 - (groupGem.visible ? groupGem.width + parent.spacing : 0))
                                    elide: Text.ElideRight
                                    text: group.modelData.name
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Column {
                                spacing: 6
                                Repeater {
                                    model: group.modelData.rows ? group.modelData.rows.length : 0
                                    Item {
                                        id: tileRow
                                        required property int index
                                        readonly property var modelData: group.modelData.rows[index] || []
                                        width: 319
                                        height: rowTiles.childrenRect.height
                                        Item {
                                            id: rowTiles
                                            width: 319
                                            Repeater {
                                                model: tileRow.modelData.length
                                                LookTile {
                                                    required property int index
                                                    x: index * (319 - 104) / 2
                                                    tile: tileRow.modelData[index] || ({})
                                                    source: lookView
                                                    onPicked: (id) => lookView.select(id)
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    LookFilters { width: 320; looks: lookView }
                }
            }
        }
        // The footer.
        Item {
            width: parent.width
            height: 12 + footRow.height + 14
            Rectangle { width: parent.width; height: 1; color: Gate.line.subtle }
            Item {
                id: footRow
                x: 20
                y: 12
                width: parent.width - 40
                height: 28
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    GateText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Apply to"
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.secondary
                    }
                    GateSelect {
                        objectName: "applyTo"
                        anchors.verticalCenter: parent.verticalCenter
                        options: lookView.applyOptions
                        selection: lookView.applyTo
                        onChosen: (value) => lookView.chooseApplyTo(value)
                    }
                    Row {
                        visible: lookView.ownLookNote !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        Label { text: lookView.ownLookNote }
                        // A plain button: Tab stops on it, Space or Return
                        // presses it, and a reader names it by its words.
                        GateText {
                            id: filmLook
                            objectName: "useFilmLook"
                            text: "Use the film’s look"
                            textFormat: Text.PlainText
                            font: Qt.font({ family: Gate.font.small.family, pointSize: Gate.font.small.pointSize,
                                            weight: Gate.font.small.weight, underline: true })
                            color: Gate.text.primary
                            readonly property bool tabStop: visible
                            Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) lookView.chooseFilmLook(); }
                            Keys.onReturnPressed: lookView.chooseFilmLook()
                            Keys.onEnterPressed: lookView.chooseFilmLook()
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            Accessible.onPressAction: lookView.chooseFilmLook()
                            FocusRing { radius: 4 }
                            MouseArea { anchors.fill: parent; onClicked: lookView.chooseFilmLook() }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    GateButton {
                        objectName: "cancelLook"
                        text: "Cancel"
                        onClicked: lookView.close()
                    }
                    GateButton {
                        objectName: "useThisLook"
                        kind: "steel"
                        text: "Use This Look"
                        onClicked: lookView.use()
                    }
                }
            }
        }
    }
}
