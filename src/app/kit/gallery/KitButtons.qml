import QtQuick
import Korvessan
import Korvessan.Kit

// Every kind at every size, at rest and disabled, and the label pieces.
Rectangle {
    color: Gate.surface.ground

    Column {
        x: 20
        y: 20
        spacing: 14
        Repeater {
            model: ["regular", "large", "small"]
            Row {
                id: sizeRow
                required property string modelData
                spacing: 10
                Repeater {
                    model: ["normal", "steel", "ghost", "danger", "ghostDanger"]
                    GateButton {
                        required property string modelData
                        objectName: modelData + "-" + sizeRow.modelData
                        kind: modelData
                        size: sizeRow.modelData
                        text: modelData === "steel" ? "Turn over" : modelData === "ghost" ? "Later" : "Export…"
                    }
                }
            }
        }
        Row {
            spacing: 10
            Repeater {
                model: ["normal", "steel", "ghost", "danger", "ghostDanger"]
                GateButton {
                    required property string modelData
                    objectName: modelData + "-disabled"
                    enabled: false
                    kind: modelData
                    text: "Disabled"
                }
            }
        }
        Row {
            spacing: 10
            GateButton { objectName: "icon-only"; iconOnly: true; icon: "plus" }
            GateButton { objectName: "icon-title"; icon: "scissors"; text: "Cut" }
            GateButton { objectName: "main-action"; kind: "steel"; text: "Turn over"; count: "7"; keyHint: "Ctrl+↩" }
            GateButton { objectName: "counted"; text: "Notes"; count: "12" }
            GateButton {
                objectName: "long-title"
                text: "A long title is never cut short, the button grows instead"
            }
        }
    }
}
