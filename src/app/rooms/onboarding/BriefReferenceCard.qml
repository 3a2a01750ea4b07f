import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// One reference of the brief: its picture, its title and reason to edit, how
// the study of its video is going, and a More menu.
Rectangle {
    id: card
    objectName: "briefReferenceCard"
    required property var reference   // {id, title, why, path, hasPath, link}
    property var film: null
    property string art: "night"
    property bool preview: false
    property bool canMoveUp: false
    property bool canMoveDown: false
    // {video, studying, summary, problem, learning} from the form.
    property var info: ({})
    signal act(string action)
    signal edited(string title, string why)
    signal tryAgain
    signal showInFiles

    readonly property bool video: info.video === true
    readonly property var menuItems: {
        const items = [];
        if (video) items.push({ title: "Make a Style from This…", action: "makeStyle", enabled: info.learning !== true });
        items.push({ title: "Move Up", action: "up", enabled: canMoveUp, separatorBefore: video });
        items.push({ title: "Move Down", action: "down", enabled: canMoveDown });
        if (reference.hasPath && !reference.link) items.push({ title: "Show in Files", action: "show", enabled: true });
        items.push({ title: "Remove", action: "remove", enabled: true, separatorBefore: true, destructive: true });
        return items;
    }

    implicitHeight: Math.max(54, texts.implicitHeight) + 16
    radius: 10
    color: Gate.surface.panel
    border.color: Gate.over(Gate.line.subtle, color)
    Accessible.role: Accessible.Grouping
    Accessible.name: "Reference: " + reference.title + ". " + reference.why

    Row {
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 12
        RoundedClip {
            objectName: "referencePicture"
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            height: 54
            radius: 5
            ClippedFill { anchors.fill: parent; color: Gate.surface.sunken }
            readonly property string shows: card.preview ? "art" : picture.loaded ? "picture"
                                            : card.reference.link ? "link" : "photo"
            FootageArtView { anchors.fill: parent; visible: card.preview; art: card.art }
            BriefReferencePicture {
                id: picture
                anchors.fill: parent
                path: card.reference.hasPath ? card.reference.path : ""
                preview: card.preview
                // The picture alone is footage: the symbol on the sunken
                // ground keeps the page's grain.
                ClearOfGrain.clear: picture.loaded
            }
            KitIcon {
                objectName: "pictureSymbol"
                anchors.centerIn: parent
                visible: !card.preview && !picture.loaded
                symbol: card.reference.link ? "link" : "photo"
                pixels: 14
                color: Gate.text.disabled
            }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 96 - 22 - 24
            spacing: 3
            Item {
                width: parent.width
                height: titleInput.implicitHeight
                GateText {
                    visible: titleInput.text === ""
                    text: "Reference"
                    textFormat: Text.PlainText
                    font: titleInput.font
                    color: Gate.text.disabled
                }
                TextInput {
                    id: titleInput
                    objectName: "referenceTitle"
                    width: parent.width
                    clip: true
                    text: card.reference.title
                    font: Gate.uiFont(13, 500)
                    color: Gate.text.primary
                    onTextEdited: card.edited(text, whyInput.text)
                }
            }
            Item {
                width: parent.width
                height: whyInput.implicitHeight
                GateText {
                    objectName: "sayWhy"
                    visible: whyInput.text === ""
                    text: "Say why…"
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.disabled
                    Accessible.ignored: true
                }
                TextInput {
                    id: whyInput
                    objectName: "referenceWhy"
                    width: parent.width
                    clip: true
                    text: card.reference.why
                    font: Gate.font.small
                    color: Gate.text.tertiary
                    onTextEdited: card.edited(titleInput.text, text)
                }
            }
            Loader {
                objectName: "studyLine"
                width: parent.width
                active: card.reference.hasPath && card.video
                visible: active
                sourceComponent: card.info.studying ? studying : card.info.summary ? summary : card.info.problem ? problem : null
            }
        }
        Item {
            id: more
            objectName: "referenceMore"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            Accessible.role: Accessible.Button
            Accessible.name: "More"
            readonly property string help: "More"
            KitIcon {
                objectName: "referenceMoreSymbol"
                anchors.centerIn: parent
                symbol: "ellipsis"
                pixels: 12
                font.weight: Font.DemiBold
                color: Gate.text.secondary
            }
            MouseArea { anchors.fill: parent; onClicked: menu.open() }
        }
    }
    GateMenu {
        id: menu
        objectName: "referenceMenu"
        anchor: more
        entries: card.menuItems
        onChosen: index => {
            const action = card.menuItems[index].action;
            if (action === "show") card.showInFiles();
            else card.act(action);
        }
    }
    Component {
        id: studying
        Row {
            spacing: 6
            GateSpinner { width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter }
            GateText { text: "Studying how it’s cut…"; textFormat: Text.PlainText; font: Gate.font.caption; color: Gate.text.tertiary }
        }
    }
    Component {
        id: summary
        GateText {
            text: card.info.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            font: Gate.font.caption
            color: Gate.text.tertiary
        }
    }
    Component {
        id: problem
        Row {
            spacing: 6
            GateText {
                width: Math.min(implicitWidth, card.width - 260)
                text: "Couldn’t study it: " + card.info.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                font: Gate.font.caption
                color: Gate.state.alert
            }
            GateButton { kind: "ghost"; size: "small"; text: "Try Again"; onClicked: card.tryAgain() }
        }
    }
    // Each appearance, and each new path, asks for the study once.
    Component.onCompleted: if (!preview) Qt.callLater(tryAgain)
}
