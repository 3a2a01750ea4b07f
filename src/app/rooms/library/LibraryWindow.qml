import QtQuick
import Korvessan
import QtQuick.Controls
import Korvessan.Kit
import Korvessan.Pieces

// The library that serves every film: a searchable, filterable grid of cards
// and the chosen card's detail. Standalone it is the Library window; embedded
// in Settings it has no title and no side pane, and a card opens a page.
Rectangle {
    id: window
    objectName: "libraryWindow"
    property var app: null
    property var film: app ? app.film : null
    property bool preview: false
    property string initial: ""
    property bool embedded: false
    property string query: ""
    property string kind: ""
    property string chosen: ""
    property bool dropping: false
    // A drawing shows one moment: no preview pass, no measuring.
    property bool still: false
    // In a window of its own the window's buttons stand in the header's
    // leading corner: the title starts this far past its 20-point inset.
    property real titleInset: 0
    // Embedded: a card asks its page to open.
    signal openPage(string id, string title)

    readonly property var cards: { LibraryModel.entries; return LibraryModel.cards(query, kind) }
    readonly property string markID: embedded ? "" : chosen !== "" ? chosen : initial
    readonly property var shown: { LibraryModel.entries; return embedded ? ({}) : LibraryModel.shownCard(markID, cards) }
    readonly property bool hasDetail: !embedded && shown.id !== undefined

    color: Gate.surface.ground

    function open(id) {
        if (!embedded) {
            chosen = id
            return
        }
        const card = LibraryModel.detail(id)
        window.openPage(id, card.name !== undefined ? card.name : "Library")
    }
    function showing() {
        if (preview) LibraryModel.preview = true
        if (still) return
        LibraryModel.load()
        LibraryModel.makePreviews()
        LibraryModel.measure()
    }
    function learn() {
        if (app && film) app.learnTechnique()
    }
    Component.onCompleted: showing()
    Component.onDestruction: LibraryModel.stop()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && !window.preview && !window.still) {
                LibraryModel.load()
                LibraryModel.measure()
            }
        }
    }

    Item {
        id: main
        width: window.hasDetail ? window.width - 340 : window.width
        height: window.height

        // Header
        Item {
            id: header
            width: parent.width
            height: 56
            Row {
                x: 20 + window.titleInset
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                GateText {
                    objectName: "libraryTitle"
                    visible: !window.embedded
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Library"
                    textFormat: Text.PlainText
                    font: Gate.font.title
                    color: Gate.text.primary
                }
            }
            Row {
                id: tools
                anchors.verticalCenter: parent.verticalCenter
                x: window.embedded ? 20 : parent.width - 20 - width
                spacing: 12
                Item {
                    objectName: "librarySearchField"
                    width: search.width + 20 + 17
                    height: 28
                    // The kit's field at rest, whatever holds the keyboard.
                    GateFieldBackground {
                        anchors.fill: parent
                        focused: false
                        error: false
                    }
                    KitIcon {
                        objectName: "librarySearchIcon"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "magnifyingglass"
                        pixels: 11
                        font.weight: Font.Medium
                        color: Gate.text.tertiary
                    }
                    TextInput {
                        id: search
                        objectName: "librarySearch"
                        x: 27
                        width: 150
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.primary
                        text: window.query
                        onTextEdited: window.query = text
                        Accessible.name: "Search"
                    }
                    // Over the field's leading edge, 10 in at each side.
                    GateText {
                        objectName: "librarySearchPlaceholder"
                        x: search.x + 10
                        width: Math.min(implicitWidth, search.width - 20)
                        anchors.verticalCenter: parent.verticalCenter
                        visible: search.text === ""
                        elide: Text.ElideRight
                        text: "Search"
                        textFormat: Text.PlainText
                        font: Gate.font.body
                        color: Gate.text.disabled
                        Accessible.ignored: true
                    }
                }
                GateButton {
                    objectName: "libraryAdd"
                    property string help: "Music, sound effects, logos and stills, kept for every film."
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add Sounds or Images…"
                    size: "small"
                    onClicked: chooser.open()
                }
                // Qt's file panel picks files or a folder, never both: a
                // folder has its own way in, beside the files'.
                GateButton {
                    objectName: "libraryAddFolder"
                    property string help: "Add a folder: every sound and image in it and in the folders inside it."
                    anchors.verticalCenter: parent.verticalCenter
                    size: "small"
                    iconOnly: true
                    icon: "folder"
                    Accessible.name: "Add a Folder…"
                    onClicked: folderChooser.open()
                }
                GateButton {
                    objectName: "libraryLearn"
                    property string help: window.film ? "Give the editor a video to learn from."
                                                      : "Open a film to learn a technique into it."
                    // Disabled, the button hears no pointer: its row tells when it rests on it.
                    readonly property bool disabled: !enabled
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Learn a Technique…"
                    size: "small"
                    enabled: window.film !== null && window.film !== undefined
                    onClicked: window.learn()
                }
            }
        }
        // Kind filter
        Item {
            id: filters
            y: header.height
            width: parent.width
            height: segmented.height + 12
            GateSegmented {
                id: segmented
                objectName: "libraryKinds"
                x: 20
                options: [
                    { "value": "", "title": "All" },
                    { "value": "transition", "title": "Transitions" },
                    { "value": "move", "title": "Moves" },
                    { "value": "effect", "title": "Effects" },
                    { "value": "sounds", "title": "Sounds" },
                    { "value": "images", "title": "Images" },
                    { "value": "yours", "title": "Learned" }
                ]
                selection: window.kind
                onChosen: value => window.kind = value
            }
            SystemHairline {
                objectName: "kindFilterLine"
                anchors.bottom: parent.bottom
                width: parent.width
            }
        }
        // Problem line
        Rectangle {
            id: problem
            objectName: "libraryProblem"
            y: filters.y + filters.height
            width: parent.width
            // Its dismiss button, 8 above and below.
            height: visible ? Math.max(dismissProblem.height, problemText.height) + 16 : 0
            visible: LibraryModel.problem !== ""
            color: Gate.state.alertWash
            KitIcon {
                id: warning
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                symbol: "exclamationmark.triangle"
                pixels: 13
                color: Gate.state.alert
            }
            GateText {
                id: problemText
                objectName: "libraryProblemText"
                x: warning.x + warning.width + 8
                // As wide as the row leaves beside its dismiss button; a
                // long problem goes on over more lines, whole.
                width: parent.width - x - 8 - 8 - dismissProblem.width - 20
                anchors.verticalCenter: parent.verticalCenter
                text: LibraryModel.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.secondary
            }
            GateButton {
                id: dismissProblem
                objectName: "libraryProblemDismiss"
                property string help: "Dismiss"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                kind: "ghost"
                size: "small"
                iconOnly: true
                icon: "xmark"
                Accessible.name: "Dismiss"
                onClicked: LibraryModel.problem = ""
            }
        }
        // Cards
        KitScrollView {
            id: area
            objectName: "libraryCardsScroll"
            y: problem.y + problem.height
            width: parent.width
            height: parent.height - y
            contentWidth: width
            // The grid's 20 of padding under it, then the notice.
            contentHeight: grid.y + grid.height + 20 + (notice.visible ? notice.gap + notice.height : 0)
            readonly property real inner: width - 40
            readonly property int columns: Math.max(1, Math.floor((inner + 14) / (196 + 14)))
            readonly property real cardWidth: Math.min(260, (inner - 14 * (columns - 1)) / columns)
            // A card Tab reaches below the fold comes into view.
            FocusInView { flickable: area }

            Grid {
                id: grid
                objectName: "libraryGrid"
                columns: area.columns
                columnSpacing: 14
                rowSpacing: 16
                // Placed by its full row, so a shelf of few cards starts at
                // the same left edge as a full one.
                x: (area.width - (area.columns * area.cardWidth + 14 * (area.columns - 1))) / 2
                y: 20
                Repeater {
                    model: window.cards
                    LibraryCard {
                        required property var modelData
                        width: area.cardWidth
                        entry: modelData
                        chosen: window.markID !== "" && modelData.id === window.markID
                        onChoose: window.open(modelData.id)
                    }
                }
            }
            Item {
                id: notice
                visible: window.cards.length === 0
                width: area.width
                // Below the grid's own padding, not its last row.
                y: grid.y + grid.height + 20 + gap
                height: empty.visible ? empty.height : nothing.height
                readonly property bool shelf: window.query === "" && (window.kind === "sounds" || window.kind === "images")
                readonly property real gap: shelf ? 60 : 40
                GateText {
                    id: nothing
                    objectName: "libraryNothing"
                    visible: !notice.shelf
                    anchors.horizontalCenter: parent.horizontalCenter
                    // One line: a long query ends in an ellipsis inside the area.
                    width: Math.min(implicitWidth, notice.width)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: "Nothing in the library matches “" + window.query + "”."
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
                Column {
                    id: empty
                    visible: notice.shelf
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    GateText {
                        objectName: "libraryEmptyTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: window.kind === "sounds" ? "No sounds yet" : "No images yet"
                        textFormat: Text.PlainText
                        font: Gate.brandFont(17, 112, 700)
                        color: Gate.text.primary
                    }
                    GateText {
                        objectName: "libraryEmptyLine"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(360, implicitWidth)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: window.kind === "sounds"
                            ? "Drop music and sound effects here. They’re kept for every film, and a note names one with @."
                            : "Drop logos and stills here. They’re kept for every film, and a note names one with @."
                        textFormat: Text.PlainText
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                }
            }
        }
        DropArea {
            anchors.fill: area
            keys: ["text/uri-list"]
            onEntered: window.dropping = true
            onExited: window.dropping = false
            onDropped: drop => {
                window.dropping = false
                if (!drop.hasUrls) return
                const urls = []
                for (let i = 0; i < drop.urls.length; ++i) urls.push(drop.urls[i].toString())
                const id = LibraryModel.add(urls)
                if (id !== "") {
                    drop.acceptProposedAction()
                    window.open(id)
                }
            }
        }
        LibraryDropFrame {
            id: dropFrame
            visible: window.dropping
            x: area.x + 10
            y: area.y + 10
            width: area.width - 20
            height: area.height - 20
        }
    }
    // Detail
    Item {
        visible: window.hasDetail
        x: main.width
        width: 340
        height: window.height
        LibraryEntryDetail {
            objectName: "libraryDetail"
            width: parent.width
            height: parent.height
            entry: window.hasDetail ? window.shown : ({})
            onChose: id => window.chosen = id
        }
        // Over the pane's leading edge, taking none of its width.
        Rectangle {
            objectName: "libraryPaneEdge"
            width: 1
            height: parent.height
            color: Gate.line.subtle
        }
    }
    FilePanel {
        id: chooser
        // Files only: a folder comes by its own button, or by dropping it.
        mode: "openFiles"
        kind: "library"
        title: "Add Sounds or Images"
        acceptLabel: "Add"
        nameFilters: ["Sounds and images (*.wav *.aif *.aiff *.mp3 *.m4a *.aac *.flac *.ogg *.opus *.caf *.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff *.heic *.bmp *.svg)",
            "Sounds (*.wav *.aif *.aiff *.mp3 *.m4a *.aac *.flac *.ogg *.opus *.caf)",
            "Images (*.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff *.heic *.bmp *.svg)"]
        onAccepted: {
            const urls = []
            for (let i = 0; i < selectedFiles.length; ++i) urls.push(selectedFiles[i].toString())
            const id = LibraryModel.add(urls)
            if (id !== "") window.open(id)
        }
    }
    FilePanel {
        id: folderChooser
        mode: "openFolder"
        kind: "library"
        title: "Add a Folder of Sounds or Images"
        acceptLabel: "Add"
        onAccepted: {
            const id = LibraryModel.add([selectedFolder.toString()])
            if (id !== "") window.open(id)
        }
    }
}
