import QtQuick
import Korvessan.Kit

// The titlebar's capsule saying what the editor is doing: a state mark, the
// program's icon, one line of text and, while work can be measured, a thin
// meter. It has no action of its own; the host's button opens the popover and
// passes `open` while it shows.
Item {
    id: pill
    // {kind, text, progress, count, total}: the film model's pill state.
    property var pillState: ({ "kind": "ready" })
    property bool open: false
    property string program              // raw name, empty for none
    readonly property var look: KitOverlays.pill(pillState, open, program)
    readonly property string text: look.text

    function token(name) {
        const parts = name.split(".");
        return Gate[parts[0]][parts[1]];
    }
    function faded(c, a) {
        return Qt.rgba(c.r, c.g, c.b, c.a * a);
    }
    readonly property color foreground: token(look.foreground)

    implicitWidth: row.implicitWidth + 21
    implicitHeight: 28
    width: implicitWidth
    height: 28

    Accessible.role: Accessible.StaticText
    Accessible.name: look.label

    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        readonly property string kind: pill.look.capsule
        color: kind === "alertWash" ? Gate.state.alertWash
            : kind === "strongPressed" || (kind === "shimmer" && pill.open) ? Gate.surface.hover
            : Gate.surface.panel
        border.width: kind === "shimmer" ? 0 : 1
        border.color: Gate.over(kind === "agent" ? pill.faded(Gate.voice.agent, 0.45)
            : kind === "alert" || kind === "alertWash" ? pill.faded(Gate.state.alert, 0.45)
            : kind === "quiet" ? Gate.line.subtle
            : Gate.line.strong, color)
        ShimmerBorder {
            objectName: "shimmer"
            anchors.fill: parent
            visible: parent.kind === "shimmer"
        }
    }

    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Accessible.ignored: true
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            Loader {
                objectName: "mark-" + pill.look.mark
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: pill.look.mark === "spinner" ? spinnerMark
                    : pill.look.mark === "wifi" || pill.look.mark === "pause" ? symbolMark
                    : gemMark
            }
            AgentIcon {
                anchors.verticalCenter: parent.verticalCenter
                program: pill.program
                size: 14
            }
        }
        GateText {
            objectName: "text"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.look.text
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            font: Gate.uiFont(12, 500)
            color: pill.foreground
        }
        // The four meter slots; at most one is filled.
        Repeater {
            model: ["working", "assembling", "looking", "listening"]
            Item {
                required property string modelData
                objectName: "meter-" + modelData
                visible: pill.look.meter === modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 3
                GateProgress {
                    width: 40
                    agent: true
                    value: parent.visible ? pill.look.fraction : undefined
                    transform: Scale { yScale: 0.75 }
                }
            }
        }
    }

    Component {
        id: spinnerMark
        Item {
            width: 12
            height: 12
            GateSpinner { anchors.centerIn: parent; scale: 0.8 }
        }
    }
    Component {
        id: gemMark
        GemMark {
            size: 7
            color: pill.look.mark === "redGem" ? Gate.state.alert
                : pill.look.mark === "dimGem" ? Gate.text.disabled : "transparent"
        }
    }
    Component {
        id: symbolMark
        KitIcon {
            symbol: pill.look.mark === "wifi" ? "wifi.slash" : "pause.fill"
            pixels: pill.look.mark === "wifi" ? 10 : 9
            font.weight: Font.DemiBold
            color: pill.foreground
        }
    }
}
