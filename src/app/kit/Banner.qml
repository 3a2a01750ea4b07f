import QtQuick
import Korvessan.Kit

// A one-line strip across the top of a room or pane: an icon (or, while
// `busy`, a spinner in its place), the condition in bold, one more sentence,
// and the caller's controls at the right end, every item 10 apart.
Rectangle {
    id: banner
    property string icon
    property string title
    property string detail
    property color detailColor: Gate.text.secondary
    property bool alert: false
    property bool busy: false
    // The system's banners draw their line strongly while the desktop asks
    // for more contrast.
    property bool systemLine: false
    property int iconWeight: Font.Normal
    default property alias trailing: trailingRow.data

    implicitWidth: 600
    implicitHeight: 36
    height: 36
    color: alert ? Qt.rgba(Gate.state.alert.r, Gate.state.alert.g, Gate.state.alert.b, 0.14) : Gate.surface.panel

    KitIcon {
        id: symbol
        objectName: "icon"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        symbol: banner.icon
        pixels: 12
        font.weight: banner.iconWeight
        visible: !banner.busy
        color: banner.alert ? Gate.state.alert : Gate.text.secondary
    }
    RingSpinner {
        id: spinner
        objectName: "bannerSpinner"
        visible: banner.busy
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        size: 13
    }
    // Title and detail on one line; the detail gives way first.
    Item {
        id: line
        objectName: "bannerLine"
        readonly property real lead: banner.busy ? spinner.width : banner.icon !== "" ? symbol.width : 0
        x: 16 + (lead > 0 ? lead + 10 : 0)
        // 10 after the words and the flexible spacer's 8 at least, then 10
        // before the controls when there are any.
        width: Math.max(0, trailingRow.x - 10 - 8 - (trailingRow.width > 0 ? 10 : 0) - x)
        height: parent.height
        clip: true
        GateText {
            id: titleText
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, line.width)
            text: banner.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: Gate.uiFont(12.5, 600)
            color: Gate.text.primary
        }
        GateText {
            objectName: "detail"
            anchors.verticalCenter: parent.verticalCenter
            x: titleText.width + spaceMetrics.advanceWidth(" ")
            width: Math.max(0, line.width - x)
            visible: width > 0
            text: banner.detail
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: Gate.uiFont(12.5, 400)
            color: banner.detailColor
            FontMetrics { id: spaceMetrics; font: Gate.uiFont(12.5, 400) }
        }
    }
    Row {
        id: trailingRow
        objectName: "trailing"
        x: banner.width - 16 - width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
    }
    readonly property color ruleColor: banner.systemLine && Gate.highContrast ? Gate.line.strong : Gate.line.subtle
    HairlineBorder {
        objectName: "bannerRule"
        visible: banner.radius <= 0
        bottomEdge: true
        color: banner.ruleColor
    }
    // A rounded banner's rule is cut by its corners as the banner is, and
    // does not run square past them.
    RoundedClip {
        objectName: "bannerRoundedRule"
        visible: banner.radius > 0
        anchors.fill: parent
        radius: banner.radius
        ClippedFill {
            objectName: "bannerRoundedLine"
            y: parent.height - 1
            width: parent.width
            height: 1
            color: banner.ruleColor
        }
    }
}
