import QtQuick
import Korvessan.Kit

// The house sheet: a card hanging `sheetTop` points below the window's top
// (the titlebar and any banners under it), over a scrim that leaves that
// strip uncovered. A click on the scrim, Escape or Ctrl+. within it call dismiss.
AttachedSheet {
    id: sheet
    objectName: "systemSheet"
    property real sheetTop: 52
    property string label
    hangAt: sheetTop
    scrimTop: sheetTop
    accessibleName: label
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Period && (event.modifiers & Qt.ControlModifier)) {
            event.accepted = true;
            sheet.dismiss();
        }
    }
}
