import QtQuick
import Korvessan
import Korvessan.Pieces

// The other rooms' panes, pages and groups the settings window shows, for
// the settings view's `panes`: the styles and library tabs and their pages,
// and the editor's, the index's and the looks' groups in the settings room's
// own panes. A pane or page is made in a loader that offers the settings view
// (`settings`, with the page it shows as `shownID` and `shownModel`); a group
// is given what it shows, the pane's film and preview, as required properties.
QtObject {
    readonly property Component stylesPane: Component {
        Flickable {
            contentHeight: stylesPane.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            StylesPane { id: stylesPane; width: parent.width }
        }
    }
    // The library pane scrolls itself: held in a second scroller it had no
    // height, and drew nothing.
    readonly property Component libraryPane: Component {
        LibraryPane {
            app: parent ? parent.settings.app : null
            preview: parent ? parent.settings.preview : false
            onOpenLibrary: parent.settings.pages.open("library", "Library", SettingsPages.LibraryPage)
        }
    }
    readonly property Component stylePage: Component {
        StylePage { model: parent ? parent.shownModel : null }
    }
    readonly property Component libraryPage: Component {
        LibraryPage {
            objectName: "settingsLibraryPage"
            app: parent ? parent.settings.app : null
            preview: parent ? parent.settings.preview : false
            still: parent ? parent.settings.preview : false
            onBack: parent.settings.pages.back()
            onOpenPage: (id, title) => parent.settings.pages.open("library:" + id, title, SettingsPages.LibraryEntryPage)
        }
    }
    // A card's page: the entry named after "library:" in the page's id.
    readonly property Component libraryEntryPage: Component {
        Item {
            id: entry
            objectName: "settingsLibraryEntryPage"
            LibraryBackBar {
                id: entryBar
                width: parent.width
                onBack: entry.parent.settings.pages.back()
            }
            LibraryEntryPage {
                y: entryBar.height
                width: parent.width
                height: parent.height - y
                entryID: entry.parent ? entry.parent.shownID.substring("library:".length) : ""
                onGone: entry.parent.settings.pages.back()
            }
        }
    }

    readonly property Component whoEditsGroup: Component {
        EditorWhoEditsGroup {
            width: parent ? parent.width : 0
            required film
            required preview
        }
    }
    readonly property Component footageLookingGroup: Component {
        FootageLookingGroup {
            width: parent ? parent.width : 0
            required film
            required preview
        }
    }
    readonly property Component footageColorGroup: Component {
        FootageColorGroup {
            width: parent ? parent.width : 0
            required preview
        }
    }
    readonly property Component conflictOrderRow: Component {
        ConflictOrderRow {}
    }
}
