import QtQuick
import Korvessan.Kit

// A group's note: small explanatory text.
Text {
    objectName: "groupNote"
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font: Gate.font.small
    color: Gate.text.tertiary
}
