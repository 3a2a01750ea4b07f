import QtQuick

// Tells each time an item comes on screen: shown where it stands and its
// window shown too. A hidden window keeps its items visible, and the
// settings window is hidden on close, not destroyed, so `visible` alone
// misses the window coming back.
QtObject {
    id: watch
    property Item item: null
    readonly property bool shown: item !== null && item.visible && item.Window.window !== null
                                  && item.Window.window.visible
    signal appeared()
    onShownChanged: if (shown) appeared()
    Component.onCompleted: if (shown) appeared()
}
