import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// One take in a grid: its picture, a caption of two lines and its status (or
// the bin's footer). A click is the grid's; hovering scrubs the picture and,
// after a while on a usable take, shows how to circle it.
Item {
    id: card
    objectName: "take-" + take.id
    required property var take
    // The grid's picking state and rules (a DailiesGridKeys).
    required property var grid
    required property var menu
    // The grid's item that takes the keyboard on a click.
    required property Item focusTarget
    property bool showsNumber: true
    property bool scrubs: true
    // The bin's line under the caption, in place of the status.
    property Component footer: null
    // Qt's accessible actions stand for the card's three named ones.
    readonly property string circleAction: take.circleAction
    readonly property string usableAction: take.usableAction
    readonly property bool dragging: take.dragging === true
    readonly property bool selected: grid.selection.indexOf(take.id) >= 0
    readonly property var scrub: hoverArea.containsMouse
                                 ? Math.max(0, Math.min(1, hoverArea.mouseX / Math.max(hoverArea.width, 1)))
                                 : undefined
    property bool tip: false
    readonly property bool hovered: scrub !== undefined || take.hovered === true
    height: column.height
    opacity: (take.unusable === true && footer === null) || dragging ? 0.55 : 1

    Accessible.role: Accessible.Button
    Accessible.name: take.accessibility ?? ""
    Accessible.selected: card.selected
    Accessible.onToggleAction: card.toggleCircle()
    Accessible.onPressAction: card.grid.openTake(card.take.id)
    Accessible.onDecreaseAction: card.toggleUsable()

    function toggleCircle() { card.grid.setCircle(card.take.id, card.take.circled !== true) }
    // In the bins the action only sets aside; on a scene's card it flips.
    function toggleUsable() {
        card.grid.setUnusable(card.take.id, card.footer !== null || card.take.unusable !== true)
    }

    // Under the picture's own buttons, so the number button takes its clicks.
    // A click anywhere is the card's; only the picture drags.
    MouseArea {
        id: press
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.threshold: 6
        onPressed: (mouse) => {
            const onPicture = picture.contains(mapToItem(picture, mouse.x, mouse.y))
            drag.target = mouse.button === Qt.LeftButton && onPicture ? dragProxy : null
            if (drag.target === null) return
            card.Drag.mimeData = { "text/plain": card.grid.payload(card.take.id) }
            dragImage.grabToImage(r => card.Drag.imageSource = r.url, Qt.size(180, 110))
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                const ids = card.footer !== null && card.selected ? card.grid.pickedShown : [card.take.id]
                card.menu.popup(card, ids, Qt.point(mouse.x, mouse.y))
                return
            }
            card.focusTarget.forceActiveFocus()
            card.grid.click(card.take.id, (mouse.modifiers & Qt.ShiftModifier) !== 0,
                            (mouse.modifiers & Qt.ControlModifier) !== 0)
        }
        drag.onActiveChanged: {
            if (drag.active) card.Drag.active = true
            else { card.Drag.drop(); card.Drag.active = false; dragProxy.x = 0; dragProxy.y = 0 }
        }
    }
    Column {
        id: column
        width: card.width
        spacing: 8
        DailiesTakePicture {
            id: picture
            width: parent.width
            height: width * 9 / 16
            take: card.take
            selected: card.selected
            selecting: card.grid.selecting
            hovered: card.hovered
            scrub: card.take.preview === true || !card.scrubs ? undefined : card.scrub
            showsNumber: card.showsNumber
            onCircleClicked: card.toggleCircle()
            z: 1
            MouseArea {
                id: hoverArea
                anchors.fill: parent
                hoverEnabled: card.scrubs
                acceptedButtons: Qt.NoButton
                onContainsMouseChanged: {
                    card.tip = false
                    if (containsMouse && card.take.unusable !== true && card.showsNumber) tipWait.restart()
                    else tipWait.stop()
                }
            }
            // The circle tip after 0.6 s of hover, started as the pointer
            // comes in; on the animation clock, as Qt's timers are.
            Timer {
                id: tipWait
                objectName: "tipWait"
                interval: 600
                onTriggered: if (hoverArea.containsMouse && card.take.unusable !== true) card.tip = true
            }
            DailiesTip {
                objectName: "circleTip"
                readonly property bool frozen: card.take.hovered === true
                visible: frozen || card.tip
                // Fades in with the snap; goes at once.
                opacity: visible ? 1 : 0
                MotionBehavior on opacity { motion: "snap" }
                x: frozen ? 113 : 8
                y: frozen ? 84 : 8
                z: 2
                text: (frozen ? "Circle " : (card.take.circled === true ? "Uncircle " : "Circle ")) + (card.take.code ?? "")
                key: "C"
            }
        }
        // Two lines at most, broken between words: a file name too long
        // for a line ends in an ellipsis.
        GateText {
            objectName: "takeCaption"
            width: parent.width
            text: Gate.wordsFitting(card.take.caption ?? "", font, width)
            wrapMode: Text.WordWrap
            lineSpacing: 1.8
            lineCap: 2
            font: Gate.uiFont(12.5, Font.Normal)
            color: Gate.text.primary
        }
        GateText {
            objectName: "takeStatus"
            visible: card.footer === null && (card.take.status ?? "") !== ""
            width: parent.width
            topPadding: -4
            textFormat: Text.PlainText
            text: card.take.status ?? ""
            elide: Text.ElideRight
            font: Gate.uiFont(11.5, Font.Normal)
            readonly property string help: card.take.statusHelp ?? ""
            readonly property string tone: card.take.statusColor ?? ""
            color: tone === "director" || tone === "directorFaint" ? Gate.voice.director
                 : tone === "agent" ? Gate.voice.agent : Gate.text.disabled
            opacity: tone === "directorFaint" ? 0.6 : 1
            MouseArea { id: statusHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
        }
        GateText {
            objectName: "beingDragged"
            visible: card.footer !== null && card.dragging
            height: 22
            textFormat: Text.PlainText
            text: "Being dragged"
            font: Gate.font.small
            color: Gate.text.disabled
        }
        Loader {
            visible: card.footer !== null && !card.dragging
            width: parent.width
            height: Math.max(22, item ? item.implicitHeight : 0)
            sourceComponent: card.footer
            property var take: card.take
        }
    }

    // The picture a drag carries: the take's own thumbnail small, turned a
    // little; the footage's frame where there is one, never a painting in
    // its place.
    Item {
        id: dragImage
        objectName: "dragImage"
        visible: false
        width: 180
        height: 110
        DailiesTakeThumb {
            objectName: "dragThumb"
            anchors.centerIn: parent
            width: 168
            height: 94.5
            cornerRadius: 7
            rotation: -3
            opacity: 0.92
            assetID: card.take.assetID ?? ""
            path: card.take.path ?? ""
            thumbnailPath: card.take.thumbnailPath ?? ""
            duration: card.take.duration ?? 0
            art: card.take.art
            preview: card.take.preview === true
        }
    }
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.MoveAction
    // What the drag carries is asked for as it starts: the picks may have changed since.
    Drag.mimeData: ({ "text/plain": card.take.id })

    Item { id: dragProxy }
}
