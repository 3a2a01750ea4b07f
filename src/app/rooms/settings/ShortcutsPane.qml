import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// Every grouped action with its keys: search them, click a key to record a
// new one (Escape cancels, Backspace clears), settle a clash, or put every
// key back. The header stays; the groups scroll under it.
Item {
    id: pane
    objectName: "shortcutsPane"
    property var app: null
    property bool preview: false
    // An action to record as the pane shows (the stills name one).
    property string recording: ""
    readonly property var recorder: shortcuts.recorder

    ShortcutsPaneModel {
        id: shortcuts
        app: pane.app
    }
    Component.onCompleted: {
        if (recording === "") return;
        shortcuts.record(recording);
        Qt.callLater(scrollTo, shortcuts.groupOf(recording));
    }
    // Leaving the screen ends a recording: a page over the pane, or the
    // window closed (it is hidden, not destroyed), would else keep the
    // application's keys.
    Component.onDestruction: shortcuts.recorder.stop()
    onVisibleChanged: if (!visible) shortcuts.recorder.stop()
    Connections {
        target: pane.Window.window
        function onVisibleChanged() {
            if (pane.Window.window && !pane.Window.window.visible) shortcuts.recorder.stop();
        }
    }

    // The group whose top the list keeps at its top: the groups above it
    // settle their heights after the first look, and the director's own
    // scrolling, or the recording's end, lets it go.
    property string placing: ""
    function scrollTo(group) {
        placing = group;
        place();
    }
    function place() {
        for (let i = 0; placing !== "" && i < groupRepeater.count; ++i) {
            const item = groupRepeater.itemAt(i);
            if (!item || item.group !== placing) continue;
            const top = item.mapToItem(groupsPane, 0, 0).y;
            list.contentY = Math.max(0, Math.min(top, list.contentHeight - list.height));
            return;
        }
    }
    Connections {
        target: pane.recorder
        function onActionChanged() { pane.placing = ""; }
    }

    Row {
        id: header
        x: 28
        y: 20
        width: parent.width - 56
        height: 28
        spacing: 8
        Item {
            width: parent.width - restore.width - 8
            height: 28
            GateFieldBackground { anchors.fill: parent }
            KitIcon {
                id: glass
                objectName: "shortcutsSearchGlass"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                symbol: "magnifyingglass"
                pixels: 11
                font.weight: Font.Medium
                color: Gate.text.tertiary
            }
            TextInput {
                id: search
                objectName: "shortcutsPaneSearch"
                x: glass.x + glass.width + 8
                width: parent.width - x - 10
                anchors.verticalCenter: parent.verticalCenter
                font: Gate.font.body
                color: Gate.text.primary
                clip: true
                onTextChanged: shortcuts.query = text
                GateText {
                    visible: search.text === ""
                    text: "Search shortcuts"
                    textFormat: Text.PlainText
                    font: Gate.font.body
                    color: Gate.text.disabled
                }
            }
        }
        GateButton {
            id: restore
            objectName: "restoreShortcuts"
            text: "Restore defaults"
            onClicked: shortcuts.restoreDefaults()
        }
    }

    KitScrollView {
        id: list
        objectName: "shortcutsList"
        y: header.y + header.height + 4
        width: parent.width
        // The pane is 614 tall; a shorter window keeps every row in reach.
        height: Math.min(614, parent.height) - y
        contentWidth: width
        contentHeight: groupsPane.height
        onHeightChanged: pane.place()
        onMovementStarted: pane.placing = ""
        // A key reached with Tab below the fold comes into sight.
        FocusInView { flickable: list }
        SettingsPane {
            id: groupsPane
            width: list.width
            padding: 28
            onHeightChanged: pane.place()
            Repeater {
                id: groupRepeater
                model: shortcuts.layout
                SettingsGroup {
                    id: groupView
                    required property var modelData
                    readonly property string group: modelData.group
                    // The group as the store has it now: its rows' keys and its note.
                    readonly property var shown: {
                        for (const g of shortcuts.groups)
                            if (g.group === group) return g;
                        return ({ rows: [], note: null });
                    }
                    width: parent ? parent.width : 0
                    label: modelData.title
                    Repeater {
                        model: groupView.modelData.actions
                        ShortcutsPaneRow {
                            required property var modelData
                            required property int index
                            width: parent ? parent.width : 0
                            row: {
                                for (const r of groupView.shown.rows)
                                    if (r.action === modelData) return r;
                                return ({});
                            }
                            first: index === 0
                            recorder: pane.recorder
                            onRecord: action => shortcuts.record(action)
                        }
                    }
                    // The group's note: 8 under the card and 2 in at either side.
                    Item {
                        id: sharing
                        readonly property bool shown: groupView.shown.note !== null && groupView.shown.note !== undefined
                        visible: shown
                        parent: groupView
                        width: groupView.width
                        height: sharingNote.height + 8
                        Row {
                            id: sharingNote
                            objectName: "sharingNote"
                            x: 2
                            y: 8
                            width: parent.width - 4
                            spacing: 6
                            KeyCaps {
                                id: sharingCaps
                                anchors.verticalCenter: parent.verticalCenter
                                keys: sharing.shown ? groupView.shown.note.caps : []
                                small: true
                            }
                            SettingsNote {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - sharingCaps.width - parent.spacing
                                text: sharing.shown ? groupView.shown.note.text : ""
                            }
                        }
                    }
                }
            }
        }
    }
}
