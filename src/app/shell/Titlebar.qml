import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The film window's 52-point bar: the drag area, the crumb (back button,
// film menu, cut picker, lock chip), the rooms or the onboarding stepper in
// the middle, and the editor pill, share and main buttons at the right.
Item {
    id: bar
    objectName: "titlebar"
    required property var view
    height: 52
    implicitHeight: 52

    function inSheet(item) {
        for (let at = item; at; at = at.parent)
            if (at.modalSheet === true) return true;
        return false;
    }

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.ground
    }

    TitlebarDragArea {
        objectName: "titlebarDragArea"
        anchors.fill: parent
    }

    Row {
        id: leading
        x: 20
        height: parent.height
        spacing: 10

        Item { width: 62; height: 1; anchors.verticalCenter: parent.verticalCenter }

        Row {
            id: crumb
            objectName: "crumb"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            // The film's title and the cut's name share what is left of the
            // bar before the rooms; a long one ends in an ellipsis there.
            readonly property real room: center.x - 12 - leading.x - crumb.x
                                         - (back.visible ? back.width + backSeparator.width + 2 * spacing : 0)
                                         - (cutPicker.visible ? cutSeparator.width + 2 * spacing : 0)
                                         - (lockPlace.visible ? lockPlace.width + spacing : 0)
            readonly property real cutRoom: cutPicker.visible ? cutPicker.naturalWidth : 0

            Item {
                id: back
                objectName: "backButton"
                visible: bar.view.onboarding && bar.view.hasApp
                readonly property string help: bar.view.backHelp
                width: backRow.implicitWidth + 14
                height: 26
                Row {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: 4
                    KitIcon {
                        objectName: "backChevron"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "chevron.left"
                        pixels: 9
                        font.weight: Font.DemiBold
                        color: Gate.text.disabled
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Films"
                        font: Gate.uiFont(13, Font.Medium)
                        color: Gate.text.secondary
                    }
                }
                MouseArea {
                    id: backArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: bar.view.leaveFilm()
                }
            }
            Shortcut {
                sequence: "Ctrl+["
                enabled: back.visible
                onActivated: bar.view.leaveFilm()
            }
            Separator { id: backSeparator; visible: back.visible }

            CrumbLabel {
                id: filmMenuButton
                objectName: "filmMenu"
                text: bar.view.filmTitle
                bold: true
                chevron: true
                maxWidth: Math.max(crumb.room - crumb.cutRoom, crumb.room / 2)
                readonly property bool open: filmMenu.opened
                readonly property alias menu: filmMenu
                // Built afresh from the film and the films each time it opens.
                function openMenu() {
                    filmMenu.entries = bar.view.filmMenu();
                    filmMenu.open();
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: filmMenuButton.open ? filmMenu.close() : filmMenuButton.openMenu()
                }
                GateMenuPopup {
                    id: filmMenu
                    objectName: "filmMenuItems"
                    minWidth: 220
                    onChosen: id => bar.view.chooseMenu(id)
                }
            }

            Separator { id: cutSeparator; visible: !bar.view.onboarding }

            CrumbLabel {
                id: cutPicker
                objectName: "cutPicker"
                visible: !bar.view.onboarding
                readonly property string help: "Every cut (Ctrl+Y)"
                enabled: bar.view.hasCuts
                text: bar.view.cutText
                bold: false
                chevron: bar.view.hasCuts
                maxWidth: crumb.room - filmMenuButton.width
                MouseArea {
                    id: cutArea
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: cutPicker.enabled
                    onClicked: bar.view.cutsOpen = !bar.view.cutsOpen
                }
                KitPopover {
                    id: cutsPopover
                    objectName: "cutsPopover"
                    presented: bar.view.cutsOpen
                    edge: "bottom"
                    onDismissed: bar.view.cutsOpen = false
                    CutsPopover { view: bar.view; live: cutsPopover.showing }
                }
            }

            Item {
                id: lockPlace
                visible: !bar.view.onboarding && bar.view.pictureLocked
                width: visible ? lockChip.width + 6 : 0
                height: lockChip.height
                anchors.verticalCenter: parent.verticalCenter
                PictureLockChip { id: lockChip; x: 6; view: bar.view }
            }
        }
    }

    Item {
        id: center
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
        RoomSwitcher {
            visible: !bar.view.onboarding
            view: bar.view
        }
        OnboardingStepper {
            visible: bar.view.onboarding
            film: bar.view.film
        }
    }

    Row {
        id: trailing
        objectName: "trailingGroup"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: pillButton
            objectName: "editorPillButton"
            readonly property string help: "The editor"
            width: pill.implicitWidth
            height: pill.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            EditorPill {
                id: pill
                pillState: bar.view.pill
                open: bar.view.pillOpen
                program: bar.view.program
            }
            MouseArea {
                id: pillArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: bar.view.showEditorPopover = !bar.view.showEditorPopover
            }
            KitPopover {
                objectName: "editorPopover"
                presented: bar.view.showEditorPopover
                edge: "bottom"
                onDismissed: bar.view.showEditorPopover = false
                // Escape on the connect page goes back to the status instead.
                anchorToggles: true
                closePolicy: bodyItem && bodyItem.connecting ? Popup.CloseOnPressOutsideParent
                                                             : Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                EditorPopover {
                    id: statusPopover
                    film: bar.view.film
                    shown: bar.view.showEditorPopover
                    activity: Component {
                        EditorActivityPopover { film: statusPopover.film }
                    }
                }
            }
        }

        GateButton {
            objectName: "shareButton"
            visible: !bar.view.onboarding
            anchors.verticalCenter: parent.verticalCenter
            readonly property string help: "Share a screening link (Ctrl+Shift+S)"
            kind: "ghost"
            size: "regular"
            iconOnly: true
            icon: "square.and.arrow.up"
            onClicked: bar.view.setSheet("share")
        }

        GateButton {
            id: primaryButton
            objectName: "primaryButton"
            // Tab reaches it after the last field of the page's form ("Continue" after the brief).
            readonly property bool tabJoins: true
            readonly property var action: bar.view.primary
            visible: action !== undefined && action !== null
            anchors.verticalCenter: parent.verticalCenter
            readonly property string help: visible ? action.help : ""
            kind: visible && action.steel ? "steel" : "normal"
            size: "regular"
            text: visible ? action.title : ""
            icon: visible ? action.icon : ""
            count: visible ? action.count : ""
            keyHint: visible ? action.keyHint : ""
            enabled: visible && action.enabled
            onClicked: run()
            // A main action done more than one way offers its ways as a menu.
            function run() {
                if (visible && action.choices > 0) {
                    primaryMenu.entries = bar.view.primaryMenu();
                    primaryMenu.open();
                } else {
                    bar.view.runPrimary();
                }
            }
            GateMenuPopup {
                id: primaryMenu
                objectName: "primaryMenu"
                x: primaryButton.width - width
                minWidth: 220
                onChosen: id => bar.view.chooseMenu(id)
            }
        }
        Shortcut {
            sequences: ["Ctrl+Return", "Ctrl+Enter"]
            // A sheet's own Ctrl+Return acts while it shows, also one a form
            // puts over the window (the style's over the brief step): two
            // enabled Shortcuts on one key leave both unrun.
            enabled: primaryButton.visible && primaryButton.enabled && bar.view.sheet === ""
                     && !bar.inSheet(bar.Window.activeFocusItem)
            onActivated: primaryButton.run()
        }
    }

    Hairline {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    component Separator: Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        text: "/"
        leftPadding: 2
        rightPadding: 2
        font: Gate.uiFont(13, Font.Normal)
        color: Gate.text.disabled
    }
}
