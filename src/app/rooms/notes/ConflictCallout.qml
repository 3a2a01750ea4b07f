import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Two notes of the read-back that clash, and which one the editor follows;
// "Flip it" makes it follow the other while the read-back can still change.
Rectangle {
    id: callout
    objectName: "conflictCallout"
    property string noteID
    // {title, detail}
    property var words: ({})
    property bool readOnly: false
    signal flip

    readonly property string title: words.title || ""
    readonly property string detail: words.detail || ""
    // Where "Flip it" begins in the sentence.
    readonly property int flipAt: title.length + 1 + detail.length + 1

    implicitHeight: row.implicitHeight + 20
    radius: 8
    color: Gate.surface.sunken
    border.color: Gate.line.subtle
    border.width: 1

    Accessible.role: readOnly ? Accessible.StaticText : Accessible.Button
    Accessible.name: title + " " + detail
    Accessible.onPressAction: if (!callout.readOnly) callout.flip()

    Row {
        id: row
        x: 11
        y: 10
        width: callout.width - 22
        spacing: 8
        Item {
            width: 16
            height: 16
            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 2
                symbol: "exclamationmark.triangle"
                pixels: 11
                font.weight: Font.Medium
                color: Gate.voice.agent
            }
        }
        RunsText {
            id: sentence
            objectName: "conflictSentence"
            width: row.width - 24
            font: Gate.font.small
            color: Gate.text.secondary
            lineHeight: 17.4
            Accessible.ignored: true
            runs: {
                const out = [{ "text": callout.title, "color": Gate.text.primary, "font": Gate.uiFont(12, 500) },
                             { "text": " " + callout.detail }];
                if (!callout.readOnly)
                    out.push({ "text": " " }, { "text": "Flip it", "color": Gate.text.primary, "underline": true });
                return out;
            }
        }
    }
    MouseArea {
        objectName: "conflictCalloutArea"
        anchors.fill: parent
        enabled: !callout.readOnly
        hoverEnabled: true
        // "Flip it" is a link: the pointing hand over its words.
        readonly property bool overLink: containsMouse && atLink(mouseX, mouseY)
        // Over one of the link's letters, not the blank beside or below it.
        function atLink(x, y) {
            const p = mapToItem(sentence, x, y);
            const at = sentence.positionAt(p.x, p.y);
            for (const c of [at - 1, at]) {
                if (c < callout.flipAt || c >= sentence.length) continue;
                const a = sentence.positionToRectangle(c), b = sentence.positionToRectangle(c + 1);
                if (a.y === b.y && p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= a.y + a.height) return true;
            }
            return false;
        }
        cursorShape: overLink ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: mouse => {
            if (atLink(mouse.x, mouse.y)) callout.flip();
        }
    }
}
