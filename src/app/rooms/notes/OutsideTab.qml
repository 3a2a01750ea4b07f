import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The Outside tab: notes sent by people outside the team, waiting to be
// taken in or declined, under a line that says the editor can't see them.
Item {
    id: tab
    objectName: "outsideTab"
    required property OutsideInbox inbox

    Item {
        id: header
        objectName: "outsideHeader"
        width: parent.width
        height: headerRow.implicitHeight + 10 + 11
        Row {
            id: headerRow
            x: 16
            y: 10
            width: parent.width - 32
            spacing: 8
            KitIcon {
                objectName: "outsideHeaderSymbol"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "eye"
                pixels: 11
                font.weight: Font.Medium
                color: Gate.text.tertiary
            }
            GateText {
                anchors.verticalCenter: parent.verticalCenter
                width: headerRow.width - 19
                text: "The editor won’t see these until you accept them."
                wrapMode: Text.Wrap
                color: Gate.text.tertiary
                font: Gate.font.small
                lineHeight: 17.4
            }
        }
        HairlineBorder {
            anchors.fill: parent
            bottomEdge: true
        }
    }

    EmptyStateView {
        objectName: "outsideEmpty"
        visible: tab.inbox.cards.length === 0
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        title: "No outside notes."
        message: "Share a screening link to collect notes from your producer or client."
        GateButton {
            objectName: "shareButton"
            kind: "ghost"
            size: "regular"
            text: "Share " + tab.inbox.cutName + "…"
            onClicked: tab.inbox.share()
        }
    }

    ListView {
        id: list
        objectName: "outsideList"
        visible: shows
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: KitScrollIndicator {}
        // Known by their ids, so a card lives on while the inbox changes around it.
        model: KeyedRows { source: tab.inbox.cards }
        // Cards fade in as they come and fade out as they go, as their places
        // open and close under them; the cards a list shown afresh fills
        // with stand at once, after the empty state too.
        property bool filled: false
        onCountChanged: if (count > 0 && !filled) Qt.callLater(() => list.filled = list.shows)
        readonly property bool shows: tab.inbox.cards.length > 0
        onShowsChanged: if (!shows) filled = false
        delegate: ListRowPlace {
            id: place
            required property var row
            width: list.width
            opens: list.filled
            OutsideCard {
                width: place.width
                opacity: place.presence
                note: place.row
                inbox: tab.inbox
            }
        }
    }
}
