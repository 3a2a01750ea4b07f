import QtQuick
import Korvessan
import Korvessan.Kit

// A system sheet's head: the title in the brand face, an optional subtitle
// wrapped to as many lines as it needs, and whatever the sheet adds under
// them, 6 apart; 22 either side, 20 above and 6 below.
SheetHeader {
    id: head
    width: parent ? parent.width : 640
    height: implicitHeight
    titleFont: Gate.brandFont(17, 112, 700)
    // Web-style lines of 1.45 times 12.
    subtitleLeading: 12 * (1.45 - 1.19)
}
