import QtQuick
import Korvessan
import Korvessan.Kit

// Every colour token as a swatch and every font token as a line.
Rectangle {
    color: Gate.surface.canvas

    component Swatch: Column {
        required property color swatch
        required property string label
        spacing: 4
        Rectangle {
            width: 60
            height: 36
            radius: 6
            color: parent.swatch
            border.color: Gate.line.subtle
            border.width: 1
        }
        GateText {
            text: parent.label
            textFormat: Text.PlainText
            color: Gate.text.tertiary
            font: Gate.font.caption
        }
    }

    Column {
        x: 20
        y: 20
        spacing: 14

        Row {
            spacing: 8
            Repeater {
                model: Gate.steel
                Swatch {
                    required property int index
                    swatch: Gate.steel[index]
                    label: "steel " + index
                }
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: ["director", "directorWash", "directorInk", "agent", "agentWash"]
                Swatch {
                    required property string modelData
                    swatch: Gate.voice[modelData]
                    label: modelData
                }
            }
            Repeater {
                model: ["approve", "approveWash", "alert", "alertWash"]
                Swatch {
                    required property string modelData
                    swatch: Gate.state[modelData]
                    label: modelData
                }
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: ["steelTop", "steelBottom", "steelHoverTop", "steelHoverBottom", "steelInk"]
                Swatch {
                    required property string modelData
                    swatch: Gate.button[modelData]
                    label: modelData
                }
            }
            Swatch { swatch: Gate.material.glass; label: "glass" }
            Swatch { swatch: Gate.line.strong; label: "line" }
        }
        PrismFill {
            objectName: "prism"
            width: 680
            height: 16
            radius: 8
        }
        Row {
            spacing: 12
            Repeater {
                model: [[100, 700], [112, 700], [120, 800], [122, 800], [125, 800]]
                GateText {
                    required property var modelData
                    objectName: "brand-" + modelData[0] + "-" + modelData[1]
                    text: "Korvessan"
                    textFormat: Text.PlainText
                    color: Gate.text.primary
                    font: Gate.brandFont(20, modelData[0], modelData[1])
                }
            }
        }
        Repeater {
            model: ["title", "body", "bodyMedium", "control", "small", "caption", "label", "timecode", "timecodeSmall",
                "noteNumber", "mono"]
            GateText {
                required property string modelData
                objectName: "font-" + modelData
                text: modelData + "  0123456789  1:11:11"
                textFormat: Text.PlainText
                color: Gate.text.primary
                font: Gate.font[modelData]
            }
        }
    }
}
