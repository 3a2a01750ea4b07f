import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// One take's picture with its marks: the thumbnail, the hover wash, the pick
// mark or the editor's gem, the length, the sync badge, the take number with
// its hand-drawn circle, and the rings of a circled and a picked take.
Item {
    id: picture
    objectName: "takePicture"
    // A card of the grid's model: the take's fields and texts.
    required property var take
    property bool selected: false
    property bool selecting: false
    property bool hovered: false
    property var scrub: undefined
    property bool showsNumber: true
    property real radius: 7
    // How much of the number's circle is drawn, 0 to 1.
    property real drawn: 1
    signal circleClicked
    implicitHeight: width * 9 / 16

    DailiesTakeThumb {
        id: thumb
        anchors.fill: parent
        cornerRadius: picture.radius
        assetID: picture.take.assetID ?? ""
        path: picture.take.path ?? ""
        thumbnailPath: picture.take.thumbnailPath ?? ""
        duration: picture.take.duration ?? 0
        art: picture.take.art
        preview: picture.take.preview
        scrub: picture.scrub
        ClearOfGrain.clear: true
    }
    Rectangle {
        objectName: "hoverWash"
        anchors.fill: parent
        visible: picture.hovered
        radius: picture.radius
        color: Qt.rgba(1, 1, 1, 0.04)
    }
    // Select mode comes and goes on the snap: the pick mark and the gem
    // it covers fade in and out.
    DailiesPickMark {
        objectName: "pickMark"
        visible: opacity > 0
        opacity: picture.selecting ? 1 : 0
        MotionBehavior on opacity { motion: "snap" }
        on: picture.selected
        x: parent.width - width - 7
        y: 7
    }
    GemMark {
        objectName: "suggestionGem"
        visible: opacity > 0
        opacity: !picture.selecting && picture.take.suggested === true ? 1 : 0
        MotionBehavior on opacity { motion: "snap" }
        size: 8
        x: parent.width - width - 7
        y: 7
    }
    DailiesDurationTag {
        objectName: "takeLength"
        x: parent.width - width - 6
        y: parent.height - height - 6
        text: picture.take.length ?? "0:00"
    }
    DailiesSyncBadge {
        objectName: "syncBadge"
        visible: (picture.take.badge ?? "") !== ""
        x: 6
        y: parent.height - height - 6
        names: picture.take.badge ?? ""
        help: picture.take.badgeHelp ?? ""
        spoken: picture.take.badgeAccessibility ?? ""
        sound: picture.take.badgeSound === true
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: picture.radius
        border.width: 1
        border.color: Gate.line.subtle
    }
    Item {
        id: number
        objectName: "takeNumber"
        visible: picture.showsNumber
        width: 46
        height: 36
        // The circle draws itself on along its stroke as `drawn` grows;
        // either ring comes and goes with a snap fade.
        HandCircle {
            objectName: "numberCircle"
            width: 46
            height: 36
            trim: picture.drawn
            visible: opacity > 0
            opacity: picture.take.circled === true ? 1 : 0
            MotionBehavior on opacity { motion: "snap" }
            strokeColor: Gate.voice.director
            lineWidth: 1.8
        }
        HandCircle {
            objectName: "angleCircle"
            width: 46
            height: 36
            visible: opacity > 0
            opacity: picture.take.circled !== true && (picture.take.angle ?? "") !== "" ? 0.45 : 0
            MotionBehavior on opacity { motion: "snap" }
            strokeColor: Gate.voice.director
            lineWidth: 1.4
            dashes: [3, 3.5]
        }
        // The code's shadow: black, soft over 1.5 points, a point lower.
        TextShadow {
            objectName: "takeCodeShadow"
            x: takeCode.x - margin
            y: takeCode.y + (takeCode.height - takeCode.contentHeight) / 2 + 1 - margin
            width: takeCode.width + 2 * margin
            height: takeCode.contentHeight + 2 * margin
            text: takeCode.text
            font: takeCode.font
            textWidth: takeCode.width
            alignment: Qt.AlignHCenter
            blur: 1.5
            color: "black"
        }
        // A take without a code shows its file's label, cut to the circle.
        GateText {
            id: takeCode
            objectName: "takeCode"
            x: 6
            y: 5
            width: 34
            height: 26
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: picture.take.code ?? ""
            font: Gate.uiFont(11.5, Font.DemiBold, true)
            color: Gate.text.primary
        }
        MouseArea {
            objectName: "numberButton"
            anchors.fill: parent
            enabled: picture.take.unusable !== true
            cursorShape: Qt.PointingHandCursor
            onClicked: picture.circleClicked()
            Accessible.role: Accessible.Button
            Accessible.name: picture.take.numberLabel ?? ""
        }
    }
    Rectangle {
        objectName: "circleRing"
        visible: picture.take.circled === true
        anchors.fill: parent
        anchors.margins: -1.5
        radius: picture.radius + 1.5
        color: "transparent"
        border.width: 1.5
        border.color: Gate.voice.director
    }
    Rectangle {
        objectName: "selectionRing"
        visible: picture.selected
        anchors.fill: parent
        anchors.margins: picture.take.circled === true ? -3.5 : -2
        radius: picture.radius + 2
        color: "transparent"
        border.width: 2
        border.color: Gate.text.primary
    }

    // Circling draws the circle from nothing. Only the desktop's own reduced
    // motion draws it at once: the interface preference leaves this one be.
    readonly property bool circled: take.circled === true
    property bool seen: false
    Component.onCompleted: seen = true
    onCircledChanged: {
        if (!seen || !circled) return
        drawAnimation.stop()
        if (Gate.desktopReducesMotion()) { drawn = 1; return }
        drawn = 0
        drawAnimation.start()
    }
    NumberAnimation {
        id: drawAnimation
        target: picture
        property: "drawn"
        to: 1
        // The settle itself, never the reduced motion the preference would give.
        readonly property var motion: Gate.motion.settle
        duration: motion.duration
        easing.type: motion.linear ? Easing.Linear : Easing.Bezier
        easing.bezierCurve: motion.curve
    }
}
