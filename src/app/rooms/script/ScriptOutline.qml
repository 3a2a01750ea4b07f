import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// The outline beside the script: its sections, the filters with their
// counts, and the film's style.
Item {
    id: outline
    objectName: "scriptOutline"
    required property var page

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Gate.line.subtle
    }
    KitScrollView {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        contentWidth: width
        contentHeight: list.implicitHeight
        Column {
            id: list
            x: 8
            width: outline.width - 16
            spacing: 1
            Item {
                width: parent.width
                height: sectionsLabel.implicitHeight + 8
                SectionLabel { id: sectionsLabel; text: "Sections" }
            }
            Repeater {
                model: outline.page.outlineSections
                OutlineRow {
                    required property var modelData
                    objectName: "section-" + modelData.id
                    width: list.width
                    title: modelData.title
                    count: modelData.count
                    director: modelData.director
                    onActivated: outline.page.chooseSection(modelData.id)
                }
            }
            Item {
                width: parent.width
                height: showLabel.implicitHeight + 28
                SectionLabel { id: showLabel; y: 20; text: "Show" }
            }
            Repeater {
                model: outline.page.outlineFilters
                OutlineRow {
                    required property var modelData
                    objectName: "filter-" + modelData.value
                    width: list.width
                    title: modelData.title
                    icon: modelData.icon
                    count: modelData.count
                    director: modelData.director
                    on: modelData.on
                    onActivated: outline.page.filter = modelData.value
                }
            }
            Item {
                width: parent.width
                height: styleLabel.implicitHeight + 28
                SectionLabel { id: styleLabel; y: 20; text: "Style" }
            }
            Item {
                width: parent.width
                height: styleButton.implicitHeight
                GateButton {
                    id: styleButton
                    objectName: "styleButton"
                    x: 9
                    width: parent.width - 18
                    text: " "
                    kind: "normal"
                    size: "regular"
                    Accessible.name: outline.page.styleName
                    help: "The style decides what the picture column reaches for. Change it in the brief."
                    onClicked: outline.page.openBrief()
                }
                // The name at the start, the chevron at the end, over the button.
                GateText {
                    objectName: "styleName"
                    // The button's own padding at either end.
                    anchors.left: styleButton.left
                    anchors.leftMargin: 11
                    anchors.right: chevron.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: styleButton.verticalCenter
                    text: outline.page.styleName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Gate.uiFont(12.5, 500)
                    color: Gate.text.primary
                }
                KitIcon {
                    id: chevron
                    objectName: "styleChevron"
                    anchors.right: styleButton.right
                    anchors.rightMargin: 11
                    anchors.verticalCenter: styleButton.verticalCenter
                    symbol: "chevron.down"
                    pixels: 9
                    font.weight: Font.DemiBold
                    color: Gate.text.tertiary
                }
            }
        }
    }
}
