import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// The brief's style question: the field with the film's style, which opens
// the style list, and the "New Style" menu; under them, when the styles
// folder holds a newer version of the film's copy, the offer to take it.
Column {
    id: picker
    objectName: "briefStylePicker"
    property var film
    // The brief's style id as the form holds it; "" for none.
    property string style: ""
    signal picked(string id)
    spacing: 6

    property bool open: false
    property bool asking: false
    property bool writing: false
    property bool fromVideo: false

    BriefStylePickerModel {
        id: choice
        film: picker.film
        style: picker.style
    }

    Row {
        id: pickerRow
        width: parent.width
        spacing: 8
        Item {
            id: field
            objectName: "styleField"
            width: parent.width - menuButton.width - 8
            height: 36
            Accessible.role: Accessible.Button
            Accessible.name: "Style"
            Accessible.description: choice.accessibleValue
            // A stop of the form's tab order: Space or Return opens the list.
            readonly property bool tabStop: true
            Keys.onSpacePressed: (event) => {
                if (!event.isAutoRepeat) field.openList();
            }
            Keys.onReturnPressed: field.openList()
            Keys.onEnterPressed: field.openList()
            function openList() {
                choice.reload();
                picker.open = true;
            }
            GateFieldBackground { anchors.fill: parent; focused: picker.open || field.activeFocus }
            Row {
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                KitIcon {
                    objectName: "styleFieldIcon"
                    width: 16
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "swatchpalette"
                    pixels: 12
                    font.weight: Font.Medium
                    color: choice.hasCurrent ? Gate.voice.director : Gate.text.disabled
                }
                GateText {
                    id: fieldTitle
                    objectName: "styleTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: choice.title
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 600)
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "styleSubtitle"
                    anchors.verticalCenter: parent.verticalCenter
                    // Up to the space of at least 8 before the chevron, the row's 10
                    // on either side of it.
                    width: Math.max(0, parent.width - 16 - fieldTitle.width - 20 - 8 - 20 - fieldChevron.width)
                    text: choice.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            }
            KitIcon {
                id: fieldChevron
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                objectName: "styleFieldChevron"
                symbol: "chevron.up.chevron.down"
                pixels: 9
                font.weight: Font.DemiBold
                color: Gate.text.primary
            }
            MouseArea {
                anchors.fill: parent
                onClicked: field.openList()
            }
            KitPopover {
                objectName: "styleListPopover"
                presented: picker.open
                edge: "bottom"
                onDismissed: picker.open = false
                StyleList {
                    film: picker.film
                    chosen: picker.style
                    onPick: id => {
                        picker.picked(id);
                        picker.open = false;
                    }
                }
            }
        }
        Rectangle {
            id: menuButton
            objectName: "newStyleMenu"
            // A stop of the form's tab order: Space or Return opens the menu.
            readonly property bool tabStop: true
            Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) newMenu.open(); }
            Keys.onReturnPressed: newMenu.open()
            Keys.onEnterPressed: newMenu.open()
            FocusRing {}
            width: menuLabel.width + 24
            height: 36
            radius: 8
            color: Gate.surface.raised
            border.width: 1
            border.color: Gate.over(Gate.line.subtle, color)
            Row {
                id: menuLabel
                anchors.centerIn: parent
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "newStylePlus"
                    symbol: "plus"
                    pixels: 10
                    font.weight: Font.DemiBold
                    color: Gate.text.primary
                }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "New Style"
                    textFormat: Text.PlainText
                    font: Gate.font.control
                    color: Gate.text.primary
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: newMenu.open()
            }
            GateMenu {
                id: newMenu
                objectName: "newStyleEntries"
                anchor: menuButton
                entries: [
                    { "title": "Write One…", "id": 0 },
                    { "title": "Make One with the Editor…", "id": 1 },
                    { "title": "Make One from a Video…", "id": 2, "disabled": !choice.canFromVideo },
                    { "divider": true },
                    { "title": "Your Styles…", "id": 3 }
                ]
                onChosen: index => {
                    if (index === 0) picker.writing = true;
                    else if (index === 1) picker.asking = true;
                    else if (index === 2) picker.fromVideo = true;
                    else choice.openYourStyles();
                }
            }
            // The kit's popover makes its content as it opens: each opening
            // starts with nothing asked.
            KitPopover {
                objectName: "makeStylePopoverHost"
                presented: picker.asking
                edge: "bottom"
                onDismissed: picker.asking = false
                MakeStylePopover {
                    film: picker.film
                    onDone: picker.asking = false
                }
            }
        }
    }

    Row {
        objectName: "newerVersion"
        visible: choice.newerLine !== ""
        spacing: 6
        GateText {
            anchors.verticalCenter: parent.verticalCenter
            text: choice.newerLine
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
        GateButton {
            objectName: "useNewVersion"
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            size: "small"
            text: "Use the new version"
            onClicked: choice.useNewVersion()
        }
    }

    // Both sheets stand over the window, not in the brief below its fold.
    WindowSheet {
        id: fromVideoHost
        objectName: "styleFromVideoHost"
        shown: picker.fromVideo
        sheetWidth: 540
        onDismiss: picker.fromVideo = false
        content: Component {
            StyleFromVideoSheet {
                film: picker.film
                leaving: fromVideoHost.leaving
                onDone: picker.fromVideo = false
            }
        }
    }
    WindowSheet {
        objectName: "writeStyleHost"
        shown: picker.writing
        sheetWidth: 640
        onDismiss: picker.writing = false
        // Opened from a menu, the sheet takes the keyboard at the style's name.
        onBodyChanged: if (body) Qt.callLater(() => { if (body) body.begin(); })
        content: Component {
            StyleEditSheet {
                onSaved: id => {
                    picker.picked(id);
                    choice.reload();
                }
                onClose: picker.writing = false
            }
        }
    }
}
