import QtQuick
import Korvessan.Kit

// The toast card: the editor's gem or the director's pin, the message, and
// the second button left of the action button or "Dismiss". It keeps no
// state and no timer; the host places it, times it and clears it, and says
// which callbacks it gives (`hasAction`, `hasSecond`).
Item {
    id: toast
    property string title
    property var detail                 // a string, or nothing
    property bool editor: false
    property bool glass: false
    property var actionTitle            // a string, or nothing
    property var secondTitle            // a string, or nothing
    property bool hasAction: false
    property bool hasSecond: false
    signal action
    signal second
    signal dismiss

    // The width the host offers; the card keeps to 320...440 of it.
    property real offeredWidth: parent ? parent.width : 440
    readonly property bool hasDetail: detail !== undefined && detail !== null
    readonly property var buttons: KitOverlays.toastButtons(actionTitle, hasAction, secondTitle, hasSecond)

    width: Math.max(320, Math.min(440, offeredWidth))
    implicitWidth: width
    implicitHeight: Math.max(mark.height, texts.implicitHeight, actions.height) + 20
    height: implicitHeight

    Accessible.role: Accessible.AlertMessage
    Accessible.name: hasDetail ? title + ", " + detail : title

    // The raised card: fill, inside border and shadow; or the glass.
    Rectangle {
        objectName: "card"
        anchors.fill: parent
        visible: !toast.glass
        radius: 12
        color: Gate.surface.raised
        border.color: Gate.over(Qt.rgba(1, 1, 1, 0.12), color)
        border.width: 1
        GateShadow { blur: 20; offsetY: 20; color: Qt.rgba(0, 0, 0, 0.8); cornerRadius: 12 }
    }
    GlassBackground {
        objectName: "glass"
        anchors.fill: parent
        visible: toast.glass
        radius: 12
    }

    Item {
        id: mark
        objectName: "mark"
        x: 14
        width: toast.editor ? gem.width : pin.width
        height: toast.editor ? gem.height : pin.height
        y: (toast.height - height) / 2
        GemMark { id: gem; visible: toast.editor; size: 7 }
        PinMark { id: pin; visible: !toast.editor; size: 10; color: Gate.voice.director }
    }

    Column {
        id: texts
        objectName: "texts"
        x: mark.x + mark.width + 12
        // Whatever the mark, the buttons and the 8-point spacer leave.
        readonly property real room: actions.x - 12 - 8 - 12 - x
        width: Math.max(0, Math.min(room, Math.max(titleText.implicitWidth, detailText.implicitWidth)))
        y: (toast.height - implicitHeight) / 2
        spacing: 1
        Accessible.ignored: true
        GateText {
            id: titleText
            objectName: "title"
            width: parent.width
            text: toast.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.body
            color: Gate.text.primary
        }
        GateText {
            id: detailText
            objectName: "detail"
            visible: toast.hasDetail
            width: parent.width
            text: toast.hasDetail ? toast.detail : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }

    Row {
        id: actions
        objectName: "buttons"
        x: toast.width - 10 - width
        y: (toast.height - height) / 2
        spacing: 12
        Repeater {
            model: toast.buttons
            GateButton {
                required property var modelData
                objectName: "button-" + modelData.role
                kind: "ghost"
                size: "small"
                text: modelData.title
                onClicked: {
                    if (modelData.role === "second")
                        toast.second();
                    else if (modelData.role === "action")
                        toast.action();
                    else
                        toast.dismiss();
                }
            }
        }
    }
}
