import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// Where one made item came from and what it cost: who made it, what the
// editor asked for, the facts, and playing it alone or finding it in
// Dailies. `card` is the made view's card of the item.
Column {
    id: provenance
    objectName: "madeProvenance"
    required property var made
    required property string assetID
    property bool showsDailies: true
    // Read again whenever the made view tells of a change.
    readonly property var card: {
        made.rows
        return made.card(assetID)
    }
    width: 320
    // The tallest the card may stand (0: no limit): a tall picture playing
    // alone gives way, keeping its shape, so the card fits its room.
    property real maxHeight: 0
    // What the card's other blocks take, the player left out.
    readonly property real restHeight: {
        let taken = 0;
        for (let i = 0; i < provenance.children.length; ++i) {
            const block = provenance.children[i];
            if (block !== player && block.visible) taken += block.height;
        }
        return taken;
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: card.title || ""

    component Section: Item {
        property bool first: false
        default property alias body: inner.data
        width: provenance.width
        height: inner.childrenRect.height + 28
        Hairline { visible: !parent.first; y: 0 }
        Item {
            id: inner
            x: 16
            y: 14
            width: parent.width - 32
        }
    }

    Section {
        first: true
        Row {
            spacing: 8
            Item {
                width: 14
                height: 17
                GemMark { anchors.centerIn: parent; size: 8 }
            }
            Column {
                spacing: 3
                GateText {
                    objectName: "madeTitle"
                    height: 17
                    text: provenance.card.title || ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, Font.DemiBold)
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "madeLine"
                    height: 15
                    text: provenance.card.line || ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, Font.Normal)
                    color: Gate.text.tertiary
                }
            }
        }
    }
    // The made picture while it plays alone: not a section, no divider.
    Item {
        id: player
        objectName: "madeInlinePlayer"
        visible: provenance.card.showsPlayer || false
        width: provenance.width
        height: visible ? picture.height + 14 : 0
        readonly property real aspect: provenance.card.aspect > 0 ? provenance.card.aspect : 16 / 9
        readonly property real fullHeight: (width - 32) / aspect
        RoundedClip {
            id: picture
            height: provenance.maxHeight > 0
                    ? Math.max(40, Math.min(player.fullHeight, provenance.maxHeight - provenance.restHeight - 14))
                    : player.fullHeight
            width: height * player.aspect
            x: (parent.width - width) / 2
            radius: 2
            ClearOfGrain.clear: true
            ClippedFill {
                anchors.fill: parent
                color: "black"
            }
            PlayerSurface {
                objectName: "madePlayerSurface"
                anchors.fill: parent
                source: parent.parent.visible ? provenance.made.surface : null
            }
        }
    }
    Section {
        visible: (provenance.card.asked || "") !== ""
        Column {
            width: provenance.width - 32
            spacing: 10
            SectionLabel { text: "What the editor asked for" }
            TextEdit {
                id: asked
                objectName: "madeAsked"
                width: parent.width
                readOnly: true
                selectByMouse: true
                text: provenance.card.asked || ""
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font: Gate.uiFont(12.5, Font.Normal)
                color: Gate.text.secondary
                // A web-style line: 3.875 between lines and half of it above
                // and below.
                topPadding: askedLines.above
                bottomPadding: askedLines.below
                TextLines {
                    id: askedLines
                    objectName: "madeAskedLines"
                    textDocument: asked.textDocument
                    leading: 3.875
                }
            }
        }
    }
    Section {
        Column {
            width: provenance.width - 32
            spacing: 8
            Repeater {
                model: provenance.card.facts || []
                delegate: Item {
                    required property var modelData
                    objectName: "madeFact"
                    width: parent.width
                    height: 15
                    readonly property string help: modelData.help
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.label + ", " + modelData.value
                    GateText {
                        id: factLabel
                        objectName: "madeFactLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12.5, Font.Normal)
                        color: Gate.text.tertiary
                    }
                    GateText {
                        objectName: "madeFactValue"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        // What the label leaves past the spacer between them, the
                        // row's 12 on either side of it.
                        width: Math.max(0, Math.min(implicitWidth, parent.width - factLabel.width - 24))
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideMiddle
                        text: modelData.value
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12, Font.Medium, true)
                        color: Gate.text.secondary
                    }
                }
            }
        }
    }
    // The action row stands even when it offers nothing (a still's card in
    // Dailies): its divider closes the card.
    Item {
        objectName: "madeActions"
        width: provenance.width
        height: actions.implicitHeight + 16
        Hairline { y: 0 }
        Item {
            id: actions
            x: 10
            y: 8
            width: parent.width - 20
            implicitHeight: Math.max(play.visible ? play.implicitHeight : 0, dailies.visible ? dailies.implicitHeight : 0)
            GateButton {
                id: play
                objectName: "playAloneButton"
                visible: provenance.card.playable || false
                kind: "ghost"
                size: "small"
                icon: provenance.card.playing ? "stop.fill" : "play.fill"
                iconPixels: 9
                iconWeight: Font.DemiBold
                text: provenance.card.playing ? "Stop" : "Play it alone"
                readonly property string help: "Plays only what was made, from its start"
                onClicked: provenance.made.playAlone(provenance.assetID)
            }
            GateButton {
                id: dailies
                objectName: "showInDailiesButton"
                visible: provenance.showsDailies
                anchors.right: parent.right
                kind: "ghost"
                size: "small"
                icon: "square.grid.2x2"
                iconPixels: 10
                iconWeight: Font.DemiBold
                text: "Show in Dailies"
                onClicked: provenance.made.showInDailies(provenance.assetID)
            }
        }
    }
}
