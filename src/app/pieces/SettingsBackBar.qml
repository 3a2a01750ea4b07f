import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A settings page's bar, 44 high: the way back to the level under the page,
// an optional title beside it, and the page's actions at the trailing end.
// Escape is the settings view's, not the bar's.
Item {
    id: bar
    objectName: "settingsBackBar"
    property string title
    property alias actions: actionRow.data
    readonly property var pages: SettingsValues.settingsPages
    // Outside the settings there is no stack: the button says "Back" and
    // does nothing.
    readonly property string backTitle: pages ? pages.backTitle : "Back"
    width: parent ? parent.width : 940
    implicitHeight: 44
    height: implicitHeight

    Row {
        id: leading
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        // The kit's ghost button, its label drawn here: the chevron at 11
        // points, 4 from the words.
        GateButton {
            id: back
            objectName: "settingsBack"
            kind: "ghost"
            size: "small"
            anchors.verticalCenter: parent.verticalCenter
            width: backLabel.width + 2 * metrics.padding
            // The level's own name, where the button says only "Back" for a
            // page named as the level it goes back to: "Back to Back" says nothing.
            help: "Back to " + (!bar.pages ? "the section" : bar.pages.backName) + " (esc)"
            Accessible.role: Accessible.Button
            Accessible.name: bar.backTitle
            onClicked: if (bar.pages) bar.pages.back()
            Row {
                id: backLabel
                objectName: "backLabel"
                anchors.centerIn: parent
                spacing: 4
                KitIcon {
                    objectName: "backChevron"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "chevron.left"
                    pixels: 11
                    font.weight: Font.DemiBold
                    color: back.ink
                }
                GateText {
                    objectName: "backText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.backTitle
                    textFormat: Text.PlainText
                    font: Gate.uiFont(back.metrics.font, 500)
                    color: back.ink
                }
            }
        }
        GateText {
            objectName: "barTitle"
            visible: bar.title !== ""
            anchors.verticalCenter: parent.verticalCenter
            // At least 8 of space before the actions, the row's 8 on either side of it.
            width: Math.min(implicitWidth, Math.max(0, bar.width - 20 - 24 - back.width - 8 - 8 - 8
                                                    - (actionRow.width > 0 ? actionRow.width + 8 : 0)))
            leftPadding: 6
            text: bar.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: Gate.brandFont(17, 112, 700)
            color: Gate.text.primary
            Accessible.role: Accessible.Heading
            Accessible.name: bar.title
        }
    }
    Row {
        id: actionRow
        objectName: "pageActions"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        // Each action on the bar's middle, whatever the page puts here.
        function centre() {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.verticalCenter = actionRow.verticalCenter;
        }
        onChildrenChanged: centre()
        Component.onCompleted: centre()
    }
}
