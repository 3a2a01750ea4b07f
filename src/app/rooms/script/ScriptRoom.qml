import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// The script room: the empty state until a script comes in, then the
// outline, the script itself with its toolbar, and the sheet of notes and
// questions.
Rectangle {
    id: room
    objectName: "scriptRoom"
    required property var film
    // A scene's frozen state, or null.
    property var preview: null
    readonly property alias view: pageView
    color: Gate.surface.ground

    ScriptRoomView {
        id: pageView
        preview: room.preview
        film: room.film
    }

    EmptyStateView {
        objectName: "scriptEmpty"
        anchors.fill: parent
        visible: pageView.shows === "empty"
        title: "Start from a script or a story"
        message: "The editor lays out what we see and hear, beat by beat, in the film’s style. You edit it or leave notes, then OK it for the breakdown. Markdown, plain text, Fountain, Final Draft or PDF."
        GateButton {
            objectName: "chooseScript"
            text: "Choose a script…"
            kind: "normal"
            size: "large"
            onClicked: pageView.chooseScript("script")
        }
        GateButton {
            objectName: "chooseStory"
            text: "Choose a story…"
            kind: "normal"
            size: "large"
            onClicked: pageView.chooseScript("story")
        }
    }

    // The page's shortcuts, taken while the page is shown and nothing
    // stands over it.
    Shortcut {
        sequence: "Alt+Up"
        enabled: pageView.shows === "page" && !pageView.covered && pageView.focusCell === ""
        onActivated: pageView.moveSelection(-1)
    }
    Shortcut {
        sequence: "Alt+Down"
        enabled: pageView.shows === "page" && !pageView.covered && pageView.focusCell === ""
        onActivated: pageView.moveSelection(1)
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: pageView.shows === "page" && !pageView.covered
        onActivated: { pageView.findFocus = true; findField.forceActiveFocus(); }
    }
    Shortcut {
        sequence: "Ctrl+G"
        enabled: pageView.shows === "page" && !pageView.covered
        onActivated: pageView.step(1)
    }
    Shortcut {
        sequence: "Ctrl+Shift+G"
        enabled: pageView.shows === "page" && !pageView.covered
        onActivated: pageView.step(-1)
    }

    Row {
        anchors.fill: parent
        visible: pageView.shows === "page"

        ScriptOutline {
            id: outline
            width: 200
            height: parent.height
            page: pageView
        }

        // The script column: the toolbar over the scrolling pageView.
        Rectangle {
            id: column
            width: parent.width - outline.width - sheet.width
            height: parent.height
            color: Gate.surface.sunken

            Rectangle {
                id: toolbar
                objectName: "scriptToolbar"
                width: parent.width
                height: 44
                color: Gate.surface.ground
                z: 1
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Gate.line.subtle
                }
                Row {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Item {
                        width: 300
                        height: 26
                        anchors.verticalCenter: parent.verticalCenter
                        GateFieldBackground {
                            anchors.fill: parent
                            focused: findField.activeFocus
                        }
                        KitIcon {
                            id: glass
                            x: 9
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "magnifyingglass"
                            pixels: 11
                            color: Gate.text.disabled
                        }
                        TextInput {
                            id: findField
                            objectName: "findField"
                            anchors.left: glass.right
                            anchors.leftMargin: 6
                            anchors.right: findCounter.left
                            // The row's 6 stands before the counter only while it shows.
                            anchors.rightMargin: findCounter.visible ? 6 : 0
                            anchors.verticalCenter: parent.verticalCenter
                            clip: true
                            font: Gate.uiFont(12.5, 400)
                            color: Gate.text.primary
                            text: pageView.find
                            onTextEdited: pageView.find = text
                            onActiveFocusChanged: pageView.findFocus = activeFocus
                            Keys.onPressed: (event) => {
                                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                    pageView.step((event.modifiers & Qt.ShiftModifier) ? -1 : 1);
                                    event.accepted = true;
                                } else if (event.key === Qt.Key_Escape) {
                                    pageView.find = "";
                                    findField.focus = false;
                                    scroller.forceActiveFocus();
                                    event.accepted = true;
                                }
                            }
                            GateText {
                                anchors.fill: parent
                                visible: findField.text === ""
                                text: "Find a line"
                                textFormat: Text.PlainText
                                font: findField.font
                                color: Gate.text.disabled
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        GateText {
                            id: findCounter
                            objectName: "findCounter"
                            anchors.right: parent.right
                            anchors.rightMargin: 9
                            anchors.verticalCenter: parent.verticalCenter
                            visible: pageView.counter !== ""
                            width: visible ? implicitWidth : 0
                            text: pageView.counter
                            textFormat: Text.PlainText
                            font: Gate.font.timecodeSmall
                            color: pageView.hitCount > 0 ? Gate.text.tertiary : Gate.state.alert
                        }
                    }
                    Row {
                        visible: pageView.counter !== ""
                        spacing: 2
                        anchors.verticalCenter: parent.verticalCenter
                        GateButton {
                            objectName: "previousMatch"
                            icon: "chevron.up"
                            iconOnly: true
                            kind: "ghost"
                            size: "small"
                            enabled: pageView.hitCount > 0
                            help: "Previous match (Ctrl+Shift+G)"
                            Accessible.name: "Previous match"
                            onClicked: pageView.step(-1)
                        }
                        GateButton {
                            objectName: "nextMatch"
                            icon: "chevron.down"
                            iconOnly: true
                            kind: "ghost"
                            size: "small"
                            enabled: pageView.hitCount > 0
                            help: "Next match (Ctrl+G)"
                            Accessible.name: "Next match"
                            onClicked: pageView.step(1)
                        }
                    }
                    GateText {
                        objectName: "scriptStatus"
                        anchors.verticalCenter: parent.verticalCenter
                        text: pageView.status
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    GateText {
                        objectName: "lengthRows"
                        text: pageView.lengthRows
                        textFormat: Text.PlainText
                        font: Gate.font.timecodeSmall
                        color: Gate.text.secondary
                    }
                    GateText {
                        objectName: "lengthTime"
                        text: pageView.lengthTime
                        textFormat: Text.PlainText
                        font: Gate.font.timecodeSmall
                        color: Gate.text.disabled
                    }
                }
            }

            // The scrolling page; it takes the keys and reports its width.
            ListView {
                id: scroller
                objectName: "scriptPage"
                y: toolbar.height
                width: parent.width
                height: parent.height - toolbar.height
                clip: true
                focus: true
                activeFocusOnTab: true
                model: pageView.rows
                // The first showing builds only the rows in view; the rows
                // around them come after its first frames, as the view builds
                // them while scrolling (320 is the view's own default). Not on
                // a timer: the snapshots' clock would hold it.
                cacheBuffer: 0
                property int frames: 0
                Connections {
                    target: scroller.Window.window
                    enabled: scroller.cacheBuffer === 0
                    function onAfterAnimating() {
                        if (++scroller.frames >= 2) scroller.cacheBuffer = 320;
                    }
                }
                boundsBehavior: Flickable.StopAtBounds
                // Shown while scrolling: the list builds its rows as they come into
                // view, so the bar's length is an estimate that changes as it does.
                ScrollBar.vertical: KitScrollIndicator {}
                topMargin: 18
                bottomMargin: 48
                readonly property real stack: Math.min(width - 64, 1560)
                leftMargin: (width - stack) / 2
                rightMargin: (width - stack) / 2
                onWidthChanged: pageView.available = width
                Component.onCompleted: { pageView.available = width; pageView.watchKeys(scroller); forceActiveFocus(); }
                onVisibleChanged: if (visible) forceActiveFocus()
                header: ScriptPageHead { width: scroller.stack; page: pageView }
                // The head's lines wrap and its notices come after the first
                // layout: the page opens at its head all the same.
                readonly property HoldAtHead headHold: HoldAtHead { flickable: scroller }
                footer: Item {
                    width: scroller.stack
                    height: pageView.filter === "all" ? addRow.height + 10 : 0
                    GateButton {
                        id: addRow
                        objectName: "addRow"
                        visible: pageView.filter === "all"
                        x: 40
                        y: 10
                        text: "Add a row"
                        icon: "plus"
                        kind: "ghost"
                        size: "small"
                        onClicked: pageView.addRow()
                    }
                }
                delegate: Loader {
                    required property var entry
                    width: scroller.stack
                    sourceComponent: entry.kind === "section" ? sectionHead : scriptRow
                    property var item: entry
                }
                MouseArea {
                    anchors.fill: parent
                    z: -1
                    onPressed: (mouse) => { scroller.forceActiveFocus(); mouse.accepted = false; }
                }

                MotionAnimation {
                    id: glide
                    motion: "glide"
                    target: scroller
                    property: "contentY"
                }
                // Where a row lands, then a glide there from where the page is.
                function scrollTo(id, mode) {
                    const index = pageView.rows.indexOf(id);
                    if (index < 0) return;
                    const from = contentY;
                    positionViewAtIndex(index, mode);
                    const to = contentY;
                    contentY = from;
                    glide.stop();
                    glide.refresh();
                    glide.from = from;
                    glide.to = to;
                    glide.start();
                }
            }
            Connections {
                target: pageView
                function onScrollChanged() {
                    if (pageView.jump !== "") {
                        const id = pageView.jump;
                        pageView.scrolled();
                        scroller.scrollTo(id, ListView.Beginning);
                    } else if (pageView.center !== "") {
                        scroller.scrollTo(pageView.center, ListView.Center);
                    }
                }
                function onFindFocusChanged() {
                    if (pageView.findFocus && !findField.activeFocus) findField.forceActiveFocus();
                }
            }
            Component {
                id: sectionHead
                ScriptSectionHead { item: parent ? parent.item : ({}) }
            }
            Component {
                id: scriptRow
                ScriptRow { page: pageView; item: parent ? parent.item : ({}) }
            }
        }

        ScriptSheet {
            id: sheet
            objectName: "scriptSheet"
            width: 360
            height: parent.height
            page: pageView
            film: room.film
        }
    }
}
