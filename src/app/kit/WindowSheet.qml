import QtQuick
import Korvessan.Kit

// A sheet that a view deep in the window presents itself (a form's, a
// picker's): the kit's attached sheet over the whole window, above the
// window's own sheets, while `shown` holds, never laid out where the view
// stands, where nothing would scroll it into view. It comes and goes with the
// glide and keeps what it showed while it fades; shown again meanwhile, its
// body is made anew. A click on the scrim or
// Escape asks the presenter (`dismiss`), who closes it by clearing `shown`.
Item {
    id: place
    property bool shown: false
    property real sheetWidth: 540
    property bool center: false
    property string accessibleName
    // The sheet's body, made each time the sheet comes.
    property Component content: null
    readonly property Item sheet: presence.item
    // The body as made, while the sheet is up.
    readonly property Item body: presence.item ? presence.item.body : null
    // Taken down and fading out: its keys stand back.
    readonly property bool leaving: presence.leaving
    signal dismiss
    width: 0
    height: 0
    visible: false

    MotionPresence {
        id: presence
        objectName: "windowSheetLayer"
        // Over the whole window, whatever holds the presenter.
        parent: place.Window.window ? place.Window.window.contentItem : place
        anchors.fill: parent
        z: 1000
        motion: "glide"
        afresh: true
        shown: place.shown
        sourceComponent: AttachedSheet {
            objectName: "sheet-" + place.objectName
            motion: ""
            sheetWidth: place.sheetWidth
            center: place.center
            accessibleName: place.accessibleName
            readonly property alias body: bodyLoader.item
            onDismiss: place.dismiss()
            Loader {
                id: bodyLoader
                width: place.sheetWidth
                focus: true
                sourceComponent: place.content
            }
        }
    }
}
