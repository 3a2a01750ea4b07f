import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Settings › Library with one page pushed: the embedded Library (no entry
// given) or a card's page.
Rectangle {
    id: scene
    required property string title
    required property string entryID
    width: 940
    height: 789
    color: Gate.surface.ground

    LibraryBackBar {
        id: bar
        width: parent.width
        title: scene.entryID === "" ? scene.title : ""
    }
    LibraryWindow {
        visible: scene.entryID === ""
        y: bar.height
        width: parent.width
        height: parent.height - y
        embedded: true
        preview: true
        still: true
    }
    LibraryEntryPage {
        visible: scene.entryID !== ""
        y: bar.height
        width: parent.width
        height: parent.height - y
        entryID: scene.entryID
    }
}
