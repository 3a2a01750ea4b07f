import QtQuick
import Korvessan
import QtQuick.Controls
import Korvessan.Kit
import Korvessan.Pieces

// A built-in's or technique's detail: its sample, name and where it comes
// from, what it does, a technique's sections, variants and source, and how a
// note names it.
KitScrollView {
    id: detail
    objectName: "libraryDetailScroll"
    property string entryID
    readonly property var card: LibraryModel.detail(entryID)
    contentHeight: column.implicitHeight + 36
    contentWidth: width

    component Section: Column {
        property string title
        property string body
        spacing: 4
        visible: body !== ""
        GateText {
            text: parent.title
            textFormat: Text.PlainText
            font: Gate.uiFont(12, 600)
            color: Gate.text.primary
        }
        GateText {
            width: parent.width
            text: parent.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: Gate.text.secondary
        }
    }

    Column {
        id: column
        x: 18
        y: 18
        width: detail.width - 36
        spacing: 14
        LibraryPreview {
            width: parent.width
            height: width * 9 / 16
            entry: detail.card
            playing: true
        }
        Row {
            spacing: 10
            LibraryIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: detail.card.icon || ""
                size: 30
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                GateText {
                    objectName: "libraryDetailName"
                    width: Math.min(implicitWidth, column.width - 40)
                    wrapMode: Text.Wrap
                    text: detail.card.name || ""
                    textFormat: Text.PlainText
                    font: Gate.font.title
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "libraryDetailLine"
                    width: Math.min(implicitWidth, column.width - 40)
                    elide: Text.ElideRight
                    text: detail.card.line || ""
                    textFormat: Text.PlainText
                    font: Gate.font.caption
                    color: Gate.text.tertiary
                }
            }
        }
        GateText {
            objectName: "libraryDetailSummary"
            width: parent.width
            text: detail.card.summary || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 400)
            color: Gate.text.secondary
        }
        Section {
            width: column.width
            title: "When to use it"
            body: detail.card.when || ""
        }
        Section {
            width: column.width
            title: "What it needs"
            body: detail.card.needs || ""
        }
        Column {
            width: parent.width
            spacing: 6
            visible: (detail.card.variants || []).length > 0
            GateText {
                text: "Variants"
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 600)
                color: Gate.text.primary
            }
            FlowLayout {
                width: parent.width
                spacing: 6
                lineSpacing: 5
                Repeater {
                    model: detail.card.variants || []
                    Chip {
                        required property string modelData
                        text: modelData
                    }
                }
            }
        }
        Column {
            width: parent.width
            spacing: 4
            visible: (detail.card.sourceTitle || "") !== ""
            GateText {
                text: "Learned from"
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 600)
                color: Gate.text.primary
            }
            GateText {
                objectName: "librarySource"
                width: parent.width
                readonly property bool linked: (detail.card.sourceURL || "") !== ""
                text: linked ? "“" + detail.card.sourceTitle + "”"
                               + (detail.card.sourceAuthor ? " by " + detail.card.sourceAuthor : "")
                             : (detail.card.sourceTitle || "")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: linked ? Gate.text.primary : Gate.text.secondary
                MouseArea {
                    anchors.fill: parent
                    enabled: parent.linked
                    cursorShape: Qt.PointingHandCursor
                    onClicked: LibraryModel.openSource(detail.card.sourceURL)
                }
            }
        }
        Column {
            width: parent.width
            spacing: 4
            GateText {
                text: "In a note or the brief, type @ and pick it, or write"
                textFormat: Text.PlainText
                font: Gate.font.caption
                color: Gate.text.tertiary
            }
            TextEdit {
                objectName: "libraryDetailMention"
                readOnly: true
                selectByMouse: true
                width: parent.width
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                textFormat: TextEdit.PlainText
                text: "@" + (detail.card.name || "")
                font: Gate.uiFont(12, 600)
                color: Gate.voice.director
            }
        }
    }
}
