import QtQuick
import Korvessan
import Korvessan.Runs

// The pill popover's card, for still pictures laid over the window.
ActivityPopoverChrome {
    objectName: "popoverChrome"
    pointerFromRight: 92
}
