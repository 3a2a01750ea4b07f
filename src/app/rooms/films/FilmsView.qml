import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Films

// The films screen: every film of the library as a card, with search, sort,
// keyboard selection, renaming in place, opening and each card's menu; the
// welcome while there is no film. Its state and actions are FilmsViewModel's.
Item {
    id: screen
    property QtObject app
    readonly property alias model: films

    FilmsViewModel {
        id: films
        app: screen.app
    }

    Component.onCompleted: films.start()

    // Window-wide, so that it works before anything has the keyboard.
    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.WindowShortcut
        onActivated: films.keyPressed(Qt.Key_N, Qt.ControlModifier, screen.textHasFocus)
    }

    readonly property bool textHasFocus: {
        const item = Window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }

    Rectangle {
        anchors.fill: parent
        color: films.empty ? Gate.surface.canvas : Gate.surface.ground
    }

    Column {
        anchors.fill: parent
        FilmsTitlebar {
            id: titlebar
            objectName: "filmsTitlebar"
            width: parent.width
            model: films
        }
        Loader {
            width: parent.width
            height: parent.height - titlebar.height
            sourceComponent: films.empty ? welcomePage : listPage
        }
    }

    Component {
        id: welcomePage
        FilmsWelcome {
            objectName: "filmsWelcome"
            model: films
            focus: true
            onStartFromFolder: films.startFromFolder()
        }
    }

    Component {
        id: listPage
        Item {
            id: list
            objectName: "filmsList"

            Shortcut {
                sequence: "Ctrl+F"
                onActivated: searchInput.forceActiveFocus()
            }

            // The header row: title and subtitle, search, sort.
            Item {
                id: header
                objectName: "filmsHeader"
                x: 40
                y: 32
                width: parent.width - 80
                height: titleBlock.height + 4

                Column {
                    id: titleBlock
                    spacing: 8
                    GateText {
                        objectName: "filmsTitle"
                        textFormat: Text.PlainText
                        text: "Films"
                        font: Gate.brandFont(34, 125, 800)
                        color: Gate.text.primary
                    }
                    GateText {
                        objectName: "filmsSubtitle"
                        textFormat: Text.PlainText
                        text: films.subtitle
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                }

                Row {
                    anchors.right: parent.right
                    anchors.bottom: titleBlock.bottom
                    spacing: 14

                    Item {
                        objectName: "searchField"
                        width: 240
                        height: 28
                        GateFieldBackground { anchors.fill: parent; focused: searchInput.activeFocus; error: false }
                        Row {
                            x: 10
                            width: parent.width - 20
                            height: parent.height
                            spacing: 8
                            KitIcon {
                                symbol: "magnifyingglass"
                                pixels: 12
                                color: Gate.text.disabled
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            TextInput {
                                id: searchInput
                                objectName: "searchInput"
                                width: parent.width - 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: films.search
                                font: Gate.font.body
                                color: Gate.text.primary
                                clip: true
                                selectByMouse: true
                                onTextEdited: films.search = text
                                Accessible.role: Accessible.EditableText
                                Accessible.name: "Search films"
                                Keys.onEscapePressed: {
                                    films.search = ""
                                    grid.forceActiveFocus()
                                }
                                GateText {
                                    objectName: "searchPlaceholder"
                                    visible: films.search === ""
                                    Accessible.ignored: true
                                    textFormat: Text.PlainText
                                    text: "Search films"
                                    font: Gate.font.body
                                    color: Gate.text.disabled
                                }
                            }
                        }
                    }
                    GateSegmented {
                        objectName: "sortControl"
                        options: [{ value: "recent", title: "Recent" }, { value: "name", title: "Name" }]
                        selection: films.sort
                        onChosen: (value) => films.sort = value
                        Accessible.name: "Sort"
                    }
                }
            }

            GridView {
                id: grid
                objectName: "filmsGrid"
                readonly property real cardWidth: (width - 80 - 3 * 22) / 4
                readonly property string accessibleName: "Films, " + films.films.length + " items"
                Accessible.role: Accessible.List
                Accessible.name: accessibleName
                visible: films.films.length > 0
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                topMargin: 28
                bottomMargin: 40
                leftMargin: 40
                // The last column's cell carries the 22 between columns past
                // its card: the margin leaves room for it, so four columns fit.
                rightMargin: 40 - 22 - 1
                cellWidth: cardWidth + 22
                // A card (its poster, name and status line) and the 28 between rows.
                cellHeight: cardWidth * 9 / 16 + 10 + nameLine.implicitHeight + 10 + statusLine.implicitHeight + 28
                // The card's name and status lines as high as they are drawn.
                GateText {
                    id: nameLine
                    visible: false
                    text: " "
                    textFormat: Text.PlainText
                    font: Gate.brandFont(15, 112, 700)
                }
                GateText {
                    id: statusLine
                    visible: false
                    text: " "
                    textFormat: Text.PlainText
                    font: Gate.font.small
                }
                clip: true
                focus: true
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: KitScrollIndicator {}
                // The new-film card stays a cell while it fades out.
                property real newCard: films.showsNewCard ? 1 : 0
                MotionBehavior on newCard { motion: "settle" }
                model: films.films.length + (films.showsNewCard || newCard > 0 ? 1 : 0)
                Keys.onPressed: (event) => {
                    event.accepted = films.keyPressed(event.key, event.modifiers, screen.textHasFocus)
                }
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property bool isNewCard: index >= films.films.length
                    width: grid.cellWidth
                    height: grid.cellHeight

                    FilmCardView {
                        id: filmCard
                        visible: !cell.isNewCard
                        width: grid.cardWidth
                        film: cell.isNewCard ? ({}) : films.films[cell.index]
                        selected: !cell.isNewCard && films.selectedID === film.id
                        progress: cell.isNewCard ? -1 : films.progressOf(film.id)
                        renaming: !cell.isNewCard && films.renaming === film.id
                        renameText: films.renameText
                        onRenameEdited: (text) => films.renameText = text
                        onCommitRename: films.commitRenameOf(film.id)
                        Accessible.role: Accessible.Button
                        Accessible.name: Films.accessibleLabel(film)
                        Accessible.selected: selected
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: films.clickFilm(filmCard.film.id)
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => {
                                const at = parent.mapToItem(list, point.position.x, point.position.y)
                                cardMenu.show(filmCard.film.id, at.x, at.y)
                            }
                        }
                    }

                    // The new-film card.
                    // It comes and goes fading, scaled from 0.98 about its centre.
                    Rectangle {
                        objectName: "newFilmCard"
                        visible: cell.isNewCard
                        opacity: grid.newCard
                        scale: 0.98 + 0.02 * grid.newCard
                        width: grid.cardWidth
                        height: width * 9 / 16
                        radius: 10
                        color: Gate.surface.sunken
                        readonly property string help: "New film (Ctrl+N)"
                        DashedOutline { anchors.fill: parent; radius: 10; color: Gate.line.strong }
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            KitIcon { symbol: "plus"; pixels: 12; color: Gate.text.tertiary; anchors.verticalCenter: parent.verticalCenter }
                            GateText {
                                textFormat: Text.PlainText
                                text: "New film"
                                font: Gate.font.body
                                color: Gate.text.tertiary
                            }
                        }
                        TapHandler { onTapped: films.newFilm() }
                    }
                }
            }

            // No film matches the search: centred in what the header leaves.
            Item {
                visible: films.films.length === 0
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                Column {
                    objectName: "noMatch"
                    anchors.centerIn: parent
                    spacing: 12
                    // A long search is cut in its middle inside the screen's
                    // margins, so the closing quote still ends the line.
                    GateText {
                        objectName: "noMatchText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, list.width - 80)
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                        text: "No films match “" + films.search + "”."
                        font: Gate.font.body
                        color: Gate.text.tertiary
                    }
                    GateButton {
                        objectName: "clearSearch"
                        anchors.horizontalCenter: parent.horizontalCenter
                        kind: "ghost"
                        size: "regular"
                        text: "Clear search"
                        onClicked: films.search = ""
                    }
                }
            }

            FilmsCardMenu {
                id: cardMenu
                model: films
            }
        }
    }

    // The move-to-Trash sheet; it comes and goes with the glide, keeping the
    // film it asks about while it fades.
    MotionPresence {
        id: trashLayer
        anchors.fill: parent
        motion: "glide"
        shown: (films.trashing.id || "") !== ""
        readonly property var asked: films.trashing
        property var kept: films.trashing
        onAskedChanged: if ((asked.id || "") !== "") kept = asked
        sourceComponent: AttachedSheet {
            objectName: "trashSheet"
            motion: ""
            sheetWidth: 460
            center: false
            onDismiss: films.closeTrashSheet()
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                    films.trashConfirmed()
                    event.accepted = true
                }
            }
            Column {
                width: 460
                SheetHeader {
                    width: parent.width
                    title: "Move " + (trashLayer.kept.name || "") + " to the Trash?"
                    subtitle: "Your footage stays where it is."
                }
                Item { width: 1; height: 14 }
                SheetFooter {
                    width: parent.width
                    trailing: [
                        GateButton {
                            objectName: "trashCancel"
                            kind: "normal"
                            size: "regular"
                            text: "Cancel"
                            onClicked: films.closeTrashSheet()
                        },
                        GateButton {
                            objectName: "trashConfirm"
                            kind: "danger"
                            size: "regular"
                            text: "Move to Trash"
                            onClicked: films.trashConfirmed()
                        }
                    ]
                }
            }
        }
    }

    GrainLayer { anchors.fill: parent; on: true }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (!drop.hasUrls) return
            drop.acceptProposedAction()
            films.receivedUrls(drop.urls)
        }
    }
}
