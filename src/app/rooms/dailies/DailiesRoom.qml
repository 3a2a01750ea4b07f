import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The Dailies room: the sidebar of scenes and bins beside a column of the
// editor's assembly questions over the main area, which shows the open
// take, the search, a bin, a scene's takes or the empty state. A snapshot
// hands in frozen interface state through a surrounding `dailiesPreview`.
Rectangle {
    id: dailiesRoom
    objectName: "dailiesRoom"
    required property var view
    readonly property var film: view.film
    color: Gate.surface.ground

    readonly property var previewValue: {
        for (let p = dailiesRoom.parent; p; p = p.parent)
            if (p.dailiesPreview !== undefined) return p.dailiesPreview
        return ({})
    }
    readonly property DailiesRoomView room: DailiesRoomView {
        film: dailiesRoom.film
        preview: dailiesRoom.previewValue
    }
    // What other rooms lend the room, which the shell sets in place: the
    // editor's questions (their model), the find key, and the views in
    // `panels` (the question card, the search, the made group, the index's
    // lane and shots row), each made in a loader that offers what it shows.
    property var questions: null
    property var findKey: null
    property var panels: null

    // Qt reports Shift+1 as "!" on many layouts: both forms open the bin.
    Shortcut {
        sequences: ["Ctrl+Shift+1", "Ctrl+!"]
        onActivated: dailiesRoom.room.openUnsorted()
    }

    DailiesSidebar {
        id: sidebar
        x: 0
        width: 240
        height: parent.height
        room: dailiesRoom.room
        panels: dailiesRoom.panels
    }

    Column {
        id: mainColumn
        x: 240
        width: parent.width - 240
        height: parent.height
        spacing: 0

        // The cards take their own height as they come, go and make room:
        // the block is as tall as they are at every moment, so the room below
        // follows a card's place as it opens and closes, and it is gone once
        // the last has left.
        Item {
            id: assemblyQuestions
            objectName: "assemblyQuestions"
            readonly property real cardsHeight: questionCards.contentItem.childrenRect.height
            visible: questionCards.count > 0 || cardsHeight > 0
            width: Math.min(620, parent.width - 56) + 56
            height: visible ? 20 + cardsHeight + 4 : 0
            // A card comes fading in from 8 points above and goes fading out
            // 8 points up (fading only under reduced motion); the others make
            // room. Known by their ids, the cards stay as others come and go.
            ListView {
                id: questionCards
                objectName: "assemblyQuestionCards"
                x: 28
                y: 20
                width: Math.min(620, mainColumn.width - 56)
                // Tall enough that every card is made, however many.
                height: assemblyQuestions.cardsHeight + 100000
                interactive: false
                spacing: 10
                // The desktop's own reduce-motion setting drops the lift; the fade stays.
                readonly property real lift: (Gate.motionSetting, Gate.desktopReducesMotion()) ? 0 : -8
                model: KeyedRows { source: dailiesRoom.room.assemblyQuestionIDs.map(id => ({ id: id })) }
                // The cards the block first shows with stand at once.
                property bool filled: false
                onCountChanged: if (count > 0 && !filled) Qt.callLater(() => questionCards.filled = true)
                delegate: ListRowPlace {
                    id: questionPlace
                    objectName: "assemblyQuestionPlace"
                    required property var row
                    readonly property string modelData: row.id
                    readonly property var card: {
                        const cards = dailiesRoom.questions ? dailiesRoom.questions.cards : []
                        for (let i = 0; i < cards.length; ++i)
                            if (cards[i].id === modelData) return cards[i]
                        return null
                    }
                    // An answered question's card leaves the questions as it
                    // starts to go: the one last shown is drawn on its way out.
                    property var shownCard: null
                    onCardChanged: if (card) shownCard = card
                    Component.onCompleted: if (card) shownCard = card
                    width: questionCards.width
                    opens: questionCards.filled
                    PanelPlace {
                        width: questionCards.width
                        opacity: questionPlace.presence
                        transform: Translate { y: (1 - questionPlace.presence) * questionCards.lift }
                        active: questionPlace.shownCard !== null
                        properties: ({ questions: dailiesRoom.questions, card: questionPlace.shownCard })
                        sourceComponent: questionPlace.shownCard && questionPlace.shownCard.cant ? cantCard : dailiesRoom.panels ? dailiesRoom.panels.questionCard : null
                    }
                    Component {
                        id: cantCard
                        CantNotice {}
                    }
                }
            }
        }

        Item {
            id: mainArea
            objectName: "dailiesMain"
            width: parent.width
            height: parent.height - assemblyQuestions.height

            // A scene's grid is that scene's: another scene starts one afresh,
            // its filter, selection and scroll at their start. The take viewer
            // stays while it shows, whichever take it plays.
            // A string, so the room's other changes leave the view as it is.
            readonly property string shownIdentity: dailiesRoom.room.mainKind === "scene"
                                                    ? "scene:" + dailiesRoom.room.currentBin
                                                    : dailiesRoom.room.mainKind
            Repeater {
                model: [mainArea.shownIdentity]
                delegate: Loader {
                    width: mainArea.width
                    height: mainArea.height
                    active: dailiesRoom.room.mainKind !== "search"
                    sourceComponent: {
                        switch (dailiesRoom.room.mainKind) {
                        case "take": return takeViewer
                        case "empty": return emptyState
                        case "unsorted":
                        case "unusable": return binGrid
                        default: return takesGrid
                        }
                    }
                }
            }
            PanelPlace {
                anchors.fill: parent
                active: dailiesRoom.room.mainKind === "search"
                properties: ({ film: dailiesRoom.film, preview: dailiesRoom.previewValue })
                sourceComponent: dailiesRoom.panels ? dailiesRoom.panels.searchView : null
            }
        }
    }

    Component {
        id: emptyState
        Item {
            objectName: "dailiesEmpty"
            EmptyStateView {
                anchors.centerIn: parent
                title: "No scenes yet"
                message: dailiesRoom.room.emptyMessage
                GateButton {
                    objectName: "bringFootage"
                    text: "Bring Footage…"
                    icon: "folder"
                    onClicked: dailiesRoom.room.bringFootage()
                }
                GateButton {
                    objectName: "bringFootageFolder"
                    text: "Bring a Folder…"
                    icon: "folder"
                    kind: "ghost"
                    onClicked: dailiesRoom.room.bringFootageFolder()
                }
            }
        }
    }

    Component {
        id: takeViewer
        DailiesTakeViewer { film: dailiesRoom.film; room: dailiesRoom.room; panels: dailiesRoom.panels }
    }

    Component {
        id: takesGrid
        DailiesSceneView { room: dailiesRoom.room }
    }

    Component {
        id: binGrid
        DailiesBinGrid { room: dailiesRoom.room }
    }

    // The picture of a dragged take beside the row it is over (snapshots draw it).
    Item {
        id: ghost
        objectName: "dailiesDragGhost"
        readonly property var value: dailiesRoom.room.dragGhost
        visible: value.visible === true
        x: value.x || 0
        y: value.y || 0
        width: 0
        height: 0
        z: 10
        // The take's own picture, turned and lifted off the room by its shadow.
        Item {
            objectName: "dragPicture"
            visible: (ghost.value.takeID || "") !== ""
            x: 140
            y: -3
            width: 168
            height: 94.5
            rotation: -3
            opacity: 0.92
            GateShadow { blur: 30; offsetY: 30; color: Qt.rgba(0, 0, 0, 0.9); cornerRadius: 7 }
            DailiesTakeThumb {
                objectName: "dragThumb"
                anchors.fill: parent
                cornerRadius: 7
                assetID: ghost.value.assetID || ""
                path: ghost.value.path || ""
                thumbnailPath: ghost.value.thumbnailPath || ""
                duration: ghost.value.duration || 0
                art: ghost.value.art || "room"
                preview: ghost.value.preview === true
            }
        }
        Rectangle {
            objectName: "dragLabel"
            x: 164
            y: 101
            width: dragText.implicitWidth + 18
            height: dragText.implicitHeight + 12
            radius: 7
            color: Gate.steel[5]
            border.width: 1
            border.color: Gate.over(Gate.line.strong, color)
            GateShadow { blur: 10; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.8); cornerRadius: 7 }
            GateText {
                id: dragText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: ghost.value.label || ""
                font: Gate.uiFont(12, 400)
                wrapMode: Text.NoWrap
                color: Gate.text.primary
            }
        }
    }
}
