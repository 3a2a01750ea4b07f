import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Index
import Korvessan.Dailies

// The Dailies room's footage search: the field, the count and still-looking
// lines, "Circled only", and the matching shots grouped by scene, each a card
// that opens its take at the matching moment. All state is the index model's.
Flickable {
    id: panel
    objectName: "dailiesSearch"
    required property var film
    property var preview: ({})
    readonly property DailiesSearchModel search: DailiesSearchModel {
        film: panel.film
        preview: panel.preview
    }
    contentWidth: width
    contentHeight: body.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: KitScrollIndicator {}
    focus: true
    Keys.onEscapePressed: panel.search.clear()

    // The take menu of a result card, the dailies room's, which the shell
    // sets in place: made with the film and the search, and "Play" opens the
    // take at the hit.
    property Component takeMenu
    PanelPlace {
        id: takeMenuSlot
        properties: ({ film: panel.film, search: panel.search })
        sourceComponent: panel.takeMenu
    }

    Component.onCompleted: if (!panel.search.previewFilm) field.forceActiveFocus()
    Connections {
        target: panel.search
        function onSearchFocusChanged() { field.forceActiveFocus() }
    }

    Column {
        id: body
        x: 28
        y: 20
        width: panel.width - 56
        spacing: 14

        Item {
            id: header
            width: parent.width
            height: 28
            Item {
                id: fieldRow
                objectName: "searchFieldRow"
                width: 300
                height: 28
                Accessible.role: Accessible.Grouping
                Accessible.name: "Search footage"
                GateFieldBackground {
                    anchors.fill: parent
                    error: false
                    focused: field.activeFocus || (panel.search.previewFilm && panel.search.query !== "")
                }
                KitIcon {
                    id: glass
                    x: 9
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "magnifyingglass"
                    pixels: 13
                    color: Gate.text.tertiary
                }
                TextInput {
                    id: field
                    objectName: "searchField"
                    x: glass.x + 20
                    width: parent.width - x - (clearButton.visible ? 28 : 10)
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.search.query
                    font: Gate.font.body
                    color: Gate.text.primary
                    clip: true
                    selectByMouse: true
                    onTextEdited: panel.search.type(text)
                    Keys.onReturnPressed: panel.search.openFirst()
                    Keys.onEnterPressed: panel.search.openFirst()
                    Keys.onEscapePressed: panel.search.clear()
                    GateText {
                        objectName: "searchPrompt"
                        visible: field.text === ""
                        textFormat: Text.PlainText
                        text: "Search footage"
                        font: Gate.font.body
                        color: Gate.text.disabled
                    }
                }
                Rectangle {
                    id: clearButton
                    objectName: "clearSearch"
                    visible: panel.search.query !== ""
                    width: 14
                    height: 14
                    radius: 7
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    color: Gate.text.tertiary
                    readonly property string help: "Clear the search (Esc)"
                    GateText {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: "\u00D7"
                        font.pixelSize: 11
                        color: Gate.surface.sunken
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: panel.search.clear()
                    }
                }
            }
            GateText {
                objectName: "countLine"
                visible: text !== ""
                anchors.left: fieldRow.right
                anchors.leftMargin: 14
                anchors.right: circled.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: panel.search.countLine
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.font.body
                color: Gate.text.secondary
            }
            Row {
                id: circled
                objectName: "circledOnly"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                // One element, the switch and its label together, flipped as the switch is.
                Accessible.role: Accessible.CheckBox
                Accessible.name: "Circled only"
                Accessible.checkable: true
                Accessible.checked: panel.search.circledOnly
                Accessible.onToggleAction: panel.search.setCircled(!panel.search.circledOnly)
                Accessible.onPressAction: panel.search.setCircled(!panel.search.circledOnly)
                GateSwitch {
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    scale: 0.85
                    on: panel.search.circledOnly
                    onToggled: on => panel.search.setCircled(on)
                }
                GateText {
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Circled only"
                    font: Gate.font.small
                    color: Gate.text.secondary
                }
            }
        }

        Row {
            objectName: "stillLooking"
            visible: panel.search.showsStillLooking
            GateText {
                textFormat: Text.PlainText
                text: "Still looking at "
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            GateText {
                objectName: "stillLookingCount"
                textFormat: Text.PlainText
                text: String(panel.search.stillLooking)
                font.family: Gate.font.mono.family
                font.pointSize: Gate.font.small.pointSize
                color: Gate.text.tertiary
            }
            GateText {
                textFormat: Text.PlainText
                text: " takes. Results will grow."
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        }

        Column {
            objectName: "noResults"
            visible: panel.search.resultState === "empty"
            width: parent.width
            topPadding: 120
            spacing: 10
            GateText {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: panel.search.emptyMessage
                font: Gate.font.body
                color: Gate.text.secondary
            }
            GateText {
                objectName: "searchWordsOnly"
                visible: !panel.search.wordsOnly
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: "Search words only"
                font.family: Gate.font.body.family
                font.pointSize: Gate.font.body.pointSize
                font.underline: true
                color: Gate.text.primary
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.search.searchWordsOnly()
                }
            }
        }

        Repeater {
            model: panel.search.resultState === "results" ? panel.search.groups : []
            delegate: Column {
                id: block
                required property var modelData
                required property int index
                objectName: "searchGroup-" + index
                width: body.width
                spacing: 12
                Accessible.role: Accessible.Grouping
                Accessible.name: modelData.label
                Item {
                    width: parent.width
                    height: heading.implicitHeight
                    Row {
                        id: heading
                        spacing: 8
                        GateText {
                            objectName: "groupNumber"
                            textFormat: Text.PlainText
                            text: block.modelData.number
                            font.family: Gate.font.mono.family
                            font.pointSize: Gate.font.body.pointSize
                            font.weight: Font.DemiBold
                            color: Gate.text.primary
                        }
                        GateText {
                            objectName: "groupTitle"
                            textFormat: Text.PlainText
                            text: block.modelData.title
                            font: Gate.font.body
                            color: Gate.text.primary
                        }
                    }
                    GateText {
                        objectName: "groupCount"
                        anchors.right: parent.right
                        textFormat: Text.PlainText
                        text: block.modelData.count
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                }
                Grid {
                    id: cards
                    readonly property real cell: Math.max(10, (width - 3 * 14) / 4)
                    width: parent.width
                    columns: 4
                    columnSpacing: 14
                    rowSpacing: 18
                    Repeater {
                        model: block.modelData.hits
                        delegate: DailiesSearchResult {
                            required property var modelData
                            width: cards.cell
                            card: modelData
                            film: panel.film
                            onOpen: panel.search.open(modelData.shotID)
                            onMenuAsked: at => {
                                if (!takeMenuSlot.item) return;
                                takeMenuSlot.item.shotID = modelData.shotID
                                takeMenuSlot.item.popup(this, [modelData.assetID], at)
                            }
                        }
                    }
                }
            }
        }
    }
}
