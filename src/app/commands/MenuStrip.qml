import QtQuick
import QtQuick.Window
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The application's menu bar: a 28-point strip of the nine menus above the
// window's content. In full screen it hides; Alt pressed and released alone,
// or F10, shows it over the top until its menu closes. Every item's key
// works whether the strip shows or not.
Item {
    id: strip
    objectName: "menuStrip"
    required property var view
    // The window is full screen: the strip stands aside.
    property bool fullScreen: false
    // Shown over the content after Alt or F10.
    property bool summoned: false
    readonly property bool shown: !fullScreen || summoned || openMenu >= 0
    // What the content below gives up to the strip.
    readonly property real reserved: fullScreen ? 0 : 28
    property int openMenu: -1
    width: parent ? parent.width : 0
    height: 28
    visible: shown

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.panel
    }
    Hairline { anchors.bottom: parent.bottom; width: parent.width }

    Row {
        x: 8
        height: parent.height
        Repeater {
            id: titles
            model: strip.view.titles
            Item {
                id: title
                objectName: "menuTitle"
                required property int index
                required property string modelData
                readonly property string text: modelData
                width: label.implicitWidth + 20
                height: strip.height
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 3
                    radius: 5
                    color: strip.openMenu === title.index || hover.hovered ? Gate.surface.hover : "transparent"
                }
                GateText {
                    id: label
                    anchors.centerIn: parent
                    text: title.modelData
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, title.index === 0 ? 600 : 400)
                    color: Gate.text.primary
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: strip.open(title.index) }
            }
        }
    }

    NativeMenuItems {
        id: menu
        property int index: -1
        onChosen: (id, child) => strip.view.choose(menu.index, id, child)
        // Left and Right in an open menu go to the menu beside it, its first row lit.
        onStepAside: delta => {
            const n = titles.count
            if (n < 2 || menu.index < 0) return
            strip.open(((menu.index + delta) % n + n) % n)
            menu.currentIndex = -1
            menu.light(-1, 1)
        }
        onClosed: {
            strip.openMenu = -1
            strip.summoned = false
        }
    }

    function open(index) {
        const at = titles.itemAt(index)
        if (!at) return
        menu.index = index
        menu.entries = strip.view.menu(index)
        strip.openMenu = index
        menu.popup(at, 0, strip.height)
    }

    // Every item's key, the strip shown or not; a disabled item's key, and
    // one the window answers itself, stays with the window (Qt runs neither
    // of two shortcuts on one key). In the application's other windows
    // (Settings, the library) the same keys work, but for those the settings
    // window binds itself while it holds the keyboard.
    Repeater {
        model: strip.view.keys
        Item {
            required property var modelData
            Shortcut {
                sequence: modelData.sequence
                enabled: !modelData.disabled && !modelData.window
                onActivated: strip.view.choose(modelData.menu, modelData.id, modelData.child)
            }
            Shortcut {
                sequence: modelData.sequence
                context: Qt.ApplicationShortcut
                enabled: !strip.Window.active && !modelData.disabled
                         && !(modelData.elsewhere && strip.view.settingsKeyed)
                onActivated: strip.view.choose(modelData.menu, modelData.id, modelData.child)
            }
        }
    }
    Connections {
        target: strip.view
        function onAltAlone() {
            if (!strip.fullScreen) return
            strip.summoned = true
            strip.open(0)
        }
    }
    Shortcut {
        sequence: "F10"
        onActivated: {
            strip.summoned = true
            strip.open(0)
        }
    }
}
