import QtQuick
import QtQuick.Templates as T
import Korvessan.Kit

// The kit's scroll view: content that scrolls inside its box and stops at its
// ends, with the desktop's scroll indicators along the trailing and bottom
// edges shown whenever the content is larger than the view. An indicator
// can be dragged, and a click beside its thumb pages towards the click.
Flickable {
    id: view
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    T.ScrollBar.vertical: KitScrollIndicator {
        objectName: "verticalIndicator"
        orientation: Qt.Vertical
    }
    T.ScrollBar.horizontal: KitScrollIndicator {
        objectName: "horizontalIndicator"
        orientation: Qt.Horizontal
    }
}
