import QtQuick
import Korvessan
import Korvessan.Kit

// The whole Library inside Settings, under its back bar; a card opens a page.
Item {
    id: page
    property var app: null
    property bool preview: false
    // Drawn for a still picture: nothing moves or plays.
    property bool still: false
    signal openPage(string id, string title)

    // The settings' own bar: back to the pane by its name, Escape's help.
    SettingsBackBar {
        id: bar
        width: parent.width
        title: "Library"
    }
    LibraryWindow {
        y: bar.height
        width: parent.width
        height: parent.height - y
        app: page.app
        preview: page.preview
        still: page.still
        embedded: true
        onOpenPage: (id, title) => page.openPage(id, title)
    }
}
