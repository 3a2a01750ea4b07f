import QtQuick
import QtQuick.Dialogs

// The file and folder panels of `panels`: the one it shows is opened with
// its title, button, filters and folder, and what the director picks (or
// nothing) goes back to it.
Item {
    id: host
    objectName: "desktopPanels"
    property var panels: null
    readonly property bool shown: panels !== null && panels.shown
    readonly property int serial: panels !== null ? panels.serial : 0
    readonly property string mode: shown ? panels.mode : ""
    property int opened: 0
    // Where the keyboard was before the panel came, to give it back after.
    property Item returnFocus: null

    onShownChanged: sync()
    onSerialChanged: sync()
    onPanelsChanged: if (panels) panels.viewAttached = true
    Component.onCompleted: {
        if (panels) panels.viewAttached = true;
        sync();
    }
    Component.onDestruction: if (panels) panels.viewAttached = false

    function sync() {
        if (!shown) {
            opened = 0;
            if (files.visible) files.close();
            if (folders.visible) folders.close();
            return;
        }
        if (opened === serial) return;
        opened = serial;
        if (!returnFocus) returnFocus = Window.activeFocusItem;
        if (mode === "openFolder") {
            folders.currentFolder = panels.folder;
            folders.open();
            return;
        }
        files.fileMode = mode === "openFiles" ? FileDialog.OpenFiles
                       : mode === "saveFile" ? FileDialog.SaveFile : FileDialog.OpenFile;
        files.currentFolder = panels.folder;
        if (mode === "saveFile" && panels.fileName !== "")
            files.selectedFile = panels.folder + "/" + encodeURIComponent(panels.fileName);
        files.open();
    }
    // One answer per panel, however the dialog closes.
    function answer(urls) {
        if (!shown || opened !== serial) return;
        opened = -1;
        if (urls === null) panels.cancel();
        else panels.finish(urls);
        if (!shown) Qt.callLater(host.giveBackKeyboard);
    }
    function giveBackKeyboard() {
        const item = returnFocus;
        returnFocus = null;
        if (item && !shown) item.forceActiveFocus();
    }

    FileDialog {
        id: files
        objectName: "desktopFileDialog"
        title: host.shown ? host.panels.title : ""
        acceptLabel: host.shown && host.panels.acceptLabel !== "" ? host.panels.acceptLabel
                   : host.mode === "saveFile" ? qsTr("Save") : qsTr("Open")
        nameFilters: host.shown ? host.panels.nameFilters : []
        onAccepted: host.answer(fileMode === FileDialog.OpenFiles ? selectedFiles : [selectedFile])
        onRejected: host.answer(null)
    }
    FolderDialog {
        id: folders
        objectName: "desktopFolderDialog"
        title: host.shown ? host.panels.title : ""
        acceptLabel: host.shown && host.panels.acceptLabel !== "" ? host.panels.acceptLabel : qsTr("Open")
        onAccepted: host.answer([selectedFolder])
        onRejected: host.answer(null)
    }
}
