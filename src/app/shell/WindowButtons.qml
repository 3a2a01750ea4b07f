import QtQuick
import Korvessan
import QtQuick.Window
import Korvessan.Kit

// The window's close, minimise and zoom buttons, at x 20, 40 and 60 and
// centred in the 52-point band; the same in full screen. The screening stage
// fades them through `opacity`.
Item {
    id: buttons
    objectName: "windowButtons"
    width: 72
    height: 52

    readonly property var window: Window.window
    property bool hovered: hover.hovered

    HoverHandler { id: hover }

    Repeater {
        model: [
            { name: "close", x: 20, colour: Gate.oklch(0.66, 0.19, 28), sign: "×" },
            { name: "minimize", x: 40, colour: Gate.oklch(0.83, 0.15, 85), sign: "–" },
            { name: "zoom", x: 60, colour: Gate.oklch(0.74, 0.17, 145), sign: "+" }
        ]
        delegate: Rectangle {
            required property var modelData
            objectName: "windowButton-" + modelData.name
            x: modelData.x
            width: 12
            height: 12
            y: (buttons.height - height) / 2
            radius: 6
            color: buttons.window && buttons.window.active ? modelData.colour : Gate.steel[3]
            border.width: 0.5
            border.color: Gate.over(Qt.rgba(0, 0, 0, 0.25), color)
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name === "close" ? "Close" : modelData.name === "minimize" ? "Minimise" : "Zoom"

            GateText {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: buttons.hovered
                text: modelData.sign
                color: Qt.rgba(0, 0, 0, 0.6)
                font.pixelSize: 10
                font.weight: Font.Bold
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    const w = buttons.window
                    if (!w) return
                    if (modelData.name === "close") w.close()
                    else if (modelData.name === "minimize") w.showMinimized()
                    else if (w.visibility === Window.FullScreen) w.showNormal()
                    else if (w.visibility === Window.Maximized) w.showNormal()
                    else w.showMaximized()
                }
            }
        }
    }
}
