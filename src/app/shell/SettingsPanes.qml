import QtQuick
import Korvessan
import Korvessan.Pieces
import Korvessan.Kit

// The other rooms' panes, pages and groups the settings window shows, for
// the settings view's `panes`: the styles and library tabs and their pages,
// and the editor's, the index's and the looks' groups in the settings room's
// own panes. Each is given what it shows as required properties: a pane or
// page the settings view (`settings`, with the page it shows as `shownID` and
// `shownModel`), a group the film and preview of the pane it stands in.
QtObject {
    readonly property Component stylesPane: Component {
        KitScrollView {
            objectName: "stylesPaneScroll"
            contentHeight: stylesPane.height
            StylesPane { id: stylesPane; width: parent.width }
        }
    }
    // In a still the styles pane stands whole from the top, with nothing
    // scrolling it.
    readonly property Component stylesStill: Component {
        Item {
            StylesPane { width: parent.width }
        }
    }
    readonly property Component libraryPane: Component {
        KitScrollView {
            objectName: "libraryPaneScroll"
            required property var settings
            contentHeight: libraryPane.height
            LibraryPane {
                id: libraryPane
                width: parent.width
                app: settings.app
                preview: settings.preview
                onOpenLibrary: if (settings.pages) settings.pages.open("library", "Library", SettingsPages.LibraryPage)
            }
        }
    }
    readonly property Component libraryStill: Component {
        Item {
            required property var settings
            LibraryPane {
                width: parent.width
                app: settings.app
                preview: true
                onOpenLibrary: if (settings.pages) settings.pages.open("library", "Library", SettingsPages.LibraryPage)
            }
        }
    }
    readonly property Component stylePage: Component {
        StylePage {
            required property var shownModel
            model: shownModel
        }
    }
    readonly property Component libraryPage: Component {
        LibraryPage {
            objectName: "settingsLibraryPage"
            required property var settings
            app: settings.app
            preview: settings.preview
            still: settings.preview
            onOpenPage: (id, title) => settings.pages.open("library:" + id, title, SettingsPages.LibraryEntryPage)
        }
    }
    // A card's page: the entry named after "library:" in the page's id.
    readonly property Component libraryEntryPage: Component {
        Item {
            id: entry
            objectName: "settingsLibraryEntryPage"
            required property var settings
            required property string shownID
            // The settings' own bar, no title and no actions: back goes
            // through the settings' stack, as on every page of theirs.
            SettingsBackBar {
                id: entryBar
                width: parent.width
            }
            LibraryEntryPage {
                y: entryBar.height
                width: parent.width
                height: parent.height - y
                entryID: entry.shownID.substring("library:".length)
                onGone: entry.settings.pages.back()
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
