import QtQuick
import Korvessan
import Korvessan.Kit

// The detail of whatever a card stands for: a song's, an item's, or a
// built-in's and technique's own.
Loader {
    id: detail
    property var entry: ({})
    signal chose(string id)
    sourceComponent: entry.song ? song : entry.file ? item : own

    Component {
        id: own
        LibraryDetail {
            entryID: detail.entry.id || ""
        }
    }
    Component {
        id: item
        LibraryItemDetail {
            entryID: detail.entry.id || ""
            onChose: id => detail.chose(id)
        }
    }
    Component {
        id: song
        LibrarySongDetail {
            entryID: detail.entry.id || ""
            onChose: id => detail.chose(id)
        }
    }
}
