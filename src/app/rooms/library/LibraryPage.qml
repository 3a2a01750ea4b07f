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
    signal back
    signal openPage(string id, string title)

    LibraryBackBar {
        id: bar
        width: parent.width
        title: "Library"
        onBack: page.back()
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
