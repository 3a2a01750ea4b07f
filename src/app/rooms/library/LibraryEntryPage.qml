import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A card's page in Settings: its whole song for a part, at most 520 wide;
// it asks to be popped once its card is gone.
Item {
    id: page
    property string entryID
    signal gone
    readonly property var card: { LibraryModel.entries; return LibraryModel.shownCard(entryID, []) }
    property bool seen: false
    onCardChanged: {
        if (card.id !== undefined) seen = true
        else if (seen) page.gone()
    }

    LibraryEntryDetail {
        x: 10
        width: Math.min(520, page.width - 10)
        height: page.height
        visible: page.card.id !== undefined
        entry: page.card
        onChose: id => page.entryID = id
    }
}
