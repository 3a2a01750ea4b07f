import QtQuick
import Korvessan
import Korvessan.Kit

// A titled settings card: the caption above, the rows stacked in a rounded
// card, and the note, when given, under it. The card is a rounded clip that
// cuts nothing square (under a plain clip the services group's key row took
// no clicks): a row's flash takes its corners' curve.
Column {
    id: group
    property string label
    property string note
    default property alias rows: card.data
    width: 520
    topPadding: 2
    bottomPadding: 6

    SectionLabel {
        objectName: "groupLabel"
        // 13 above the words' own line and 5.5 under it.
        topPadding: 13 + above
        bottomPadding: 5.5 + below
        text: group.label
    }
    RoundedClip {
        objectName: "groupCard"
        width: parent.width
        height: card.implicitHeight
        radius: 10
        clip: false
        SystemCardBackground {
            anchors.fill: parent
            radius: 10
            fill: Gate.surface.panel
        }
        Column {
            id: card
            width: parent.width
        }
    }
    SettingsNote {
        visible: group.note !== ""
        x: 2
        // Its lines' own half spacing above the first stands under the 8.
        topPadding: 8 + above
        width: parent.width - 4
        text: group.note
    }
}
