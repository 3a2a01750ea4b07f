import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell
import Korvessan.Finish

// The last room: the locked film on the stage, and beside it a 560-point
// column with the finishing checklist, or the delivered files once a
// delivery has made them. Ctrl+D opens the Deliver sheet; Space plays unless
// a text field has the keyboard.
Item {
    id: room
    objectName: "finishRoom"
    required property var view
    readonly property var film: view.film
    readonly property FinishRoomView finish: FinishRoomView { film: room.film }
    // Lent to the checklist, so a selection outlives the delivered panel.
    property string selectedItem: ""

    readonly property bool textHasFocus: {
        const item = Window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }

    focus: true
    Component.onCompleted: room.forceActiveFocus()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !room.textHasFocus) {
            room.finish.togglePlayback()
            event.accepted = true
        }
    }

    Shortcut {
        sequence: "Ctrl+D"
        onActivated: room.finish.openDeliver()
    }

    Row {
        anchors.fill: parent
        FilmStage {
            width: parent.width - side.width
            height: parent.height
            view: room.view
            marks: []
            showsMarkButton: false
            tallStrip: false
            showsWatch: false
        }
        Rectangle {
            id: side
            objectName: "finishColumn"
            width: 560
            height: parent.height
            color: Gate.surface.ground
            Loader {
                anchors.fill: parent
                sourceComponent: room.finish.showsDelivered ? deliveredPanel : finishingPanel
            }
            HairlineBorder { leadingEdge: true }
        }
    }

    Component {
        id: finishingPanel
        FinishingPanel {
            finish: room.finish
            selected: room.selectedItem
            onSelect: (id) => room.selectedItem = id
        }
    }
    Component {
        id: deliveredPanel
        DeliveredPanel { finish: room.finish }
    }
}
