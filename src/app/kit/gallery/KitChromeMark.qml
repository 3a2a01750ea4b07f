import QtQuick
import Korvessan.Kit

// The chrome mark at 0, 1.9, 2.8 and 4.4 s of its cycle and at a fixed light.
Item {
    Row {
        x: 20
        y: 20
        spacing: 16
        ChromeMark { objectName: "at-0"; size: 120; at: 0 }
        ChromeMark { objectName: "at-1.9"; size: 120; at: 1.9 }
        ChromeMark { objectName: "at-2.8"; size: 120; at: 2.8 }
        ChromeMark { objectName: "at-4.4"; size: 120; at: 4.4 }
        ChromeMark { objectName: "light"; size: 120; light: 0.6 }
    }
}
