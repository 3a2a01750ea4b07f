import QtQuick
import QtQuick.Dialogs
import QtQuick.Templates as T
import Korvessan.Kit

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

    // The panels tell every change with one signal, and this view's
    // properties follow it in no set order: a panel is opened once they all
    // have, or a folder panel could open as a file panel.
    onShownChanged: Qt.callLater(sync)
    onSerialChanged: Qt.callLater(sync)
    onPanelsChanged: if (panels) panels.viewAttached = true
    Component.onCompleted: {
        files = filePanel.createObject(host);
        folders = folderPanel.createObject(host);
        if (panels) panels.viewAttached = true;
        sync();
    }
    Component.onDestruction: if (panels) panels.viewAttached = false

    // The dialog of the panel shown, each made afresh: Qt's own panel opened
    // a second time stands where it stood last, whatever folder it is given.
    property var files: null
    property var folders: null
    function fresh(old, component) {
        if (old) {
            if (old.visible) old.close();
            old.objectName = "";
            old.destroy();
        }
        return component.createObject(host);
    }

    function sync() {
        if (!shown) {
            opened = 0;
            if (files && files.visible) files.close();
            if (folders && folders.visible) folders.close();
            return;
        }
        if (opened === serial) return;
        // A panel answered from outside leaves its dialog up; it goes before
        // the next one opens, and its closing answers nothing.
        if (files && files.visible) files.close();
        if (folders && folders.visible) folders.close();
        opened = serial;
        if (!returnFocus) returnFocus = Window.activeFocusItem;
        if (mode === "openFolder") {
            folders = fresh(folders, folderPanel);
            folders.currentFolder = panels.folder;
            folders.open();
            darken();
            return;
        }
        files = fresh(files, filePanel);
        files.fileMode = mode === "openFiles" ? FileDialog.OpenFiles
                       : mode === "saveFile" ? FileDialog.SaveFile : FileDialog.OpenFile;
        files.currentFolder = panels.folder;
        if (mode === "saveFile" && panels.fileName !== "")
            files.selectedFile = panels.folder + "/" + encodeURIComponent(panels.fileName);
        files.open();
        darken();
    }
    // Where the desktop has no file chooser of its own Qt draws its panel in
    // the window, in the light colours of its controls. It takes the kit's
    // here, in the same turn that opened it, so no frame is drawn light and
    // nothing is recoloured on screen. A desktop's own chooser is a window of
    // its own and keeps the desktop's look.
    function darken() {
        const overlay = host.T.Overlay.overlay;
        if (!overlay) return;
        for (let i = 0; i < overlay.children.length; ++i) {
            const item = overlay.children[i];
            if (holdsPanel(item)) paintAll(item, true);
        }
    }
    // Every part already made takes the colours itself: Qt does not pass a
    // palette changed later down to all of them. Parts made later (its rows,
    // the filter's list) take them from the part they are made in. A part's
    // own window colour stays as the panel's style binds it.
    function paintAll(item, top) {
        if (item.palette !== undefined && item.palette !== null) paint(item.palette, top);
        // The path bar's field is white in Qt's own style, whatever the palette.
        if (item.upButton !== undefined && item.textField !== undefined && item.background) {
            item.background.color = Gate.surface.sunken;
            item.background.border.color = Gate.over(Gate.line.subtle, Gate.surface.sunken);
        }
        // The filter list: each kind by its name and extensions as a director
        // reads them, its patterns (any case) still doing the matching.
        if (item.textAt !== undefined && item.displayText !== undefined && item.delegate !== undefined) {
            const combo = item;
            combo.displayText = Qt.binding(() => host.readable(combo.currentText, combo.font, host.textRoom(combo.contentItem)));
            combo.delegate = readableFilter;
        }
        for (let i = 0; i < item.children.length; ++i) paintAll(item.children[i], false);
    }
    // "Scripts and stories (*.[mM][dD] *.[tT][xX][tT])" reads
    // "Scripts and stories (.md, .txt)", cut with an ellipsis to fit.
    function readable(filter, font, width) {
        return host.panels ? host.panels.readableFilter(filter, font, width) : filter;
    }
    function textRoom(item) {
        return item ? item.width - (item.leftPadding || 0) - (item.rightPadding || 0) : 0;
    }
    Component {
        id: readableFilter
        T.ItemDelegate {
            id: filterRow
            required property int index
            required property var modelData
            width: ListView.view ? ListView.view.width : implicitWidth
            implicitWidth: label.implicitWidth + 24
            implicitHeight: label.implicitHeight + 12
            highlighted: ListView.view ? ListView.view.currentIndex === index : false
            contentItem: Text {
                id: label
                leftPadding: 12
                rightPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: host.readable(String(filterRow.modelData), font, filterRow.ListView.view ? filterRow.ListView.view.width - leftPadding - rightPadding : 0)
                textFormat: Text.PlainText
                font: Gate.uiFont(13, 400)
                color: Gate.text.primary
            }
            background: Rectangle {
                color: filterRow.highlighted || filterRow.hovered ? Gate.surface.hover : "transparent"
            }
        }
    }
    function holdsPanel(item) {
        return holds(item, "dialogTitleBarLabel");
    }
    function paint(p, top) {
        if (top) p.window = Gate.surface.panel;
        p.windowText = Gate.text.primary;
        p.base = Gate.surface.sunken;
        p.alternateBase = Gate.surface.ground;
        p.text = Gate.text.primary;
        p.button = Gate.surface.raised;
        p.buttonText = Gate.text.primary;
        p.light = Gate.surface.raised;
        p.midlight = Gate.surface.hover;
        p.mid = Gate.surface.hover;
        p.dark = Gate.line.strong;
        p.shadow = Gate.surface.canvas;
        p.highlight = Gate.voice.agent;
        p.highlightedText = Gate.surface.canvas;
        p.placeholderText = Gate.text.tertiary;
        p.brightText = Gate.text.primary;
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

    Component {
        id: filePanel
        FileDialog {
            objectName: "desktopFileDialog"
            title: host.shown ? host.panels.title : ""
            acceptLabel: host.shown && host.panels.acceptLabel !== "" ? host.panels.acceptLabel
                       : host.mode === "saveFile" ? qsTr("Save") : qsTr("Open")
            nameFilters: host.shown ? host.panels.nameFilters : []
            onAccepted: host.answer(fileMode !== FileDialog.OpenFiles ? [selectedFile]
                                    : host.pickedRows.length > 0 ? host.pickedUrls() : selectedFiles)
            onRejected: host.answer(null)
            // What is picked stays past the closing, when the answer comes.
            onVisibleChanged: {
                if (!visible) return;
                host.unpick();
                host.anchorRow = -1;
                if (fileMode === FileDialog.OpenFiles) Qt.callLater(host.watchFileRows);
            }
        }
    }

    // Several files in a panel of files, as the desktop picks them: Ctrl and
    // a click adds or takes away a file, Shift and a click picks the files
    // from the last one clicked, and Select All (Ctrl+A) every file the list
    // shows. What is picked is lit until a row is chosen alone again or the
    // list changes; Qt's own panel keeps only its current row.
    property var pickedRows: []
    property int anchorRow: -1
    property var pickedList: null
    property var watchedFileRows: []
    Connections {
        target: host.panels
        function onSelectAllAsked(focus) {
            const overlay = host.T.Overlay.overlay;
            if (!overlay || !files || !files.visible || files.fileMode !== FileDialog.OpenFiles) return;
            for (let i = 0; i < overlay.children.length; ++i) {
                const list = host.find(overlay.children[i], "fileDialogListView");
                if (list && host.within(focus, overlay.children[i])) {
                    host.pickAll(list);
                    return;
                }
            }
        }
    }
    Connections {
        target: host.pickedList
        // A row chosen alone; the click that adds one moves the current row too.
        function onCurrentIndexChanged() {
            if (!host.panels || (host.panels.heldModifiers() & (Qt.ControlModifier | Qt.ShiftModifier)) === 0) host.unpick();
        }
        function onCountChanged() {
            host.unpick();
            host.anchorRow = -1;
        }
    }
    function pickAll(list) {
        const rows = [];
        for (let i = 0; i < list.model.count; ++i)
            if (!list.model.get(i, "fileIsDir")) rows.push(i);
        pick(list, rows);
    }
    function pick(list, rows) {
        unpick();
        pickedList = list;
        pickedRows = rows;
        lightRows(true);
    }
    function unpick() {
        if (pickedList) lightRows(false);
        pickedList = null;
        pickedRows = [];
    }
    function pickedUrls() {
        const list = pickedList;
        if (!list) return [];
        return pickedRows.slice().sort((a, b) => a - b).map(i => list.model.get(i, "fileUrl"));
    }
    function lightRows(on) {
        const rows = pickedList.contentItem.children;
        for (let i = 0; i < rows.length; ++i) {
            const row = rows[i];
            if (!String(row.objectName).startsWith("fileDialogDelegate") || row.index === undefined) continue;
            const list = pickedList;
            row.highlighted = on ? pickedRows.indexOf(row.index) >= 0
                                 : Qt.binding(() => list.currentIndex === row.index);
        }
    }
    // A row clicked with Ctrl or Shift held; a plain click is Qt's own.
    function rowClicked(list, index) {
        if (!host.panels || index === undefined || index < 0) return;
        const held = host.panels.heldModifiers();
        const ctrl = (held & Qt.ControlModifier) !== 0, shift = (held & Qt.ShiftModifier) !== 0;
        const isFile = i => !list.model.get(i, "fileIsDir");
        if (!ctrl && !shift) {
            unpick();
            anchorRow = index;
            return;
        }
        let rows = pickedList === list ? pickedRows.slice()
                 : anchorRow >= 0 && anchorRow < list.model.count && isFile(anchorRow) ? [anchorRow] : [];
        if (shift) {
            const from = anchorRow >= 0 ? anchorRow : index;
            if (!ctrl) rows = [];
            for (let i = Math.min(from, index); i <= Math.max(from, index); ++i)
                if (isFile(i) && rows.indexOf(i) < 0) rows.push(i);
        } else if (isFile(index)) {
            const at = rows.indexOf(index);
            if (at >= 0) rows.splice(at, 1);
            else rows.push(index);
            anchorRow = index;
        }
        pick(list, rows);
    }
    // The rows of the panel of files are made as its list fills: each is
    // watched once it is there, and lit when it comes among the picked.
    function watchFileRows() {
        if (!files || !files.visible) return;
        const overlay = host.T.Overlay.overlay;
        if (!overlay) return;
        let list = null;
        for (let i = 0; i < overlay.children.length && !list; ++i) list = found(overlay.children[i], "fileDialogListView");
        if (!list) return;
        if (watchedFileRows.indexOf(list) < 0) {
            watchedFileRows.push(list);
            list.contentItem.childrenChanged.connect(() => {
                if (!host) return;
                host.watchFileRows();
                if (host.pickedList === list) host.lightRows(true);
            });
        }
        const rows = list.contentItem.children;
        for (let i = 0; i < rows.length; ++i) {
            const row = rows[i];
            if (!String(row.objectName).startsWith("fileDialogDelegate") || watchedFileRows.indexOf(row) >= 0) continue;
            watchedFileRows.push(row);
            row.clicked.connect(() => {
                if (host) host.rowClicked(list, row.index);
            });
        }
    }
    function find(item, name) {
        if (item.objectName === name) return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name);
            if (found) return found;
        }
        return null;
    }
    function within(item, top) {
        for (let at = item; at; at = at.parent)
            if (at === top) return true;
        return false;
    }
    Component {
        id: folderPanel
        FolderDialog {
            id: folderDialog
            objectName: "desktopFolderDialog"
            title: host.shown ? host.panels.title : ""
            acceptLabel: host.shown && host.panels.acceptLabel !== "" ? host.panels.acceptLabel : qsTr("Open")
            onAccepted: host.answer([host.ownShown ? host.heldFolder(folderDialog) : selectedFolder])
            onRejected: host.answer(null)
            // Qt's own panel brings the folder lit in its list, and lights its
            // first row by itself on coming to a folder (typed into its path,
            // or gone into): Bring brings the folder it stands in, unless the
            // director picked a row there since.
            onCurrentFolderChanged: {
                host.pickedFolder = "";
                host.holdFolder(folderDialog);
                Qt.callLater(host.putPathAway);
            }
            onSelectedFolderChanged: host.holdFolder(folderDialog)
            // What it held stays past its closing, when Bring answers.
            onVisibleChanged: {
                if (visible) {
                    host.ownShown = false;
                    host.pickedFolder = "";
                    host.watchedRows = [];
                }
                host.holdFolder(folderDialog);
            }
        }
    }
    // Qt's own folder panel turns Bring off while its path field (Ctrl+L)
    // shows, and leaves the field up once Return has gone to the typed
    // folder: once there, the field goes back to the crumbs, as a desktop's
    // own panel puts its location away, and Bring is on again for the
    // folder stood in.
    function putPathAway() {
        const overlay = host.T.Overlay.overlay;
        if (!overlay || !host.ownShown || !folders || !folders.visible) return;
        for (let i = 0; i < overlay.children.length; ++i) {
            const panel = overlay.children[i];
            if (!holds(panel, "folderDialogListView") && !holds(panel, "fileDialogListView")) continue;
            const bar = findWith(panel, item => item.upButton !== undefined && item.textField !== undefined);
            if (!bar || !bar.textField || !bar.textField.visible) return;
            bar.textField.visible = false;
            if (bar.contentItem) bar.contentItem.visible = true;
            const box = findWith(panel, item => typeof item.standardButton === "function");
            const bring = box ? box.standardButton(T.Dialog.Open) : null;
            if (bring && !bring.enabled && host.heldFolder(folders).toString() !== "") bring.enabled = true;
            return;
        }
    }
    function findWith(item, test) {
        if (test(item)) return item;
        for (let i = 0; i < item.children.length; ++i) {
            const inside = findWith(item.children[i], test);
            if (inside) return inside;
        }
        return null;
    }
    // Whether the folder panel up is Qt's own; kept past its closing, when
    // Bring answers and the overlay holds it no more.
    property bool ownShown: false
    property url pickedFolder
    property var watchedRows: []
    function heldFolder(dialog) {
        return pickedFolder.toString() !== "" ? pickedFolder : dialog.currentFolder;
    }
    function holdFolder(dialog) {
        if (!dialog.visible) return;
        if (!ownShown) ownShown = ownFolderPanel();
        if (!ownShown) return;
        watchRows(dialog);
        const held = heldFolder(dialog);
        if (dialog.selectedFolder.toString() !== held.toString()) dialog.selectedFolder = held;
    }
    // A row clicked (or pressed with Space), or lit with the keys, is the
    // director's pick; rows are made as the list fills, so each is watched
    // once it is there.
    function watchRows(dialog) {
        const list = panelList();
        if (!list) return;
        if (watchedRows.indexOf(list) < 0) {
            watchedRows.push(list);
            // A panel going with its window may outlive the view a moment.
            list.contentItem.childrenChanged.connect(() => {
                if (host) host.holdFolder(dialog);
            });
            // A row lit with the arrow keys is picked as a clicked one is;
            // the row the list lights by itself on coming to a folder is not.
            list.currentIndexChanged.connect(() => {
                if (!host || !host.panels || !host.panels.rowMovedByKeys() || list.currentIndex < 0) return;
                const url = list.model.get(list.currentIndex, "fileUrl");
                if (!url) return;
                host.pickedFolder = url;
                host.holdFolder(dialog);
            });
        }
        const rows = list.contentItem.children;
        for (let i = 0; i < rows.length; ++i) {
            const row = rows[i];
            if (!String(row.objectName).startsWith("folderDialogDelegate") || watchedRows.indexOf(row) >= 0) continue;
            watchedRows.push(row);
            row.clicked.connect(() => {
                if (!host) return;
                host.pickedFolder = row.fileUrl;
                host.holdFolder(dialog);
            });
        }
    }
    function panelList() {
        const overlay = host.T.Overlay.overlay;
        if (!overlay) return null;
        for (let i = 0; i < overlay.children.length; ++i) {
            const list = found(overlay.children[i], "folderDialogListView") || found(overlay.children[i], "fileDialogListView");
            if (list) return list;
        }
        return null;
    }
    function found(item, name) {
        if (item.objectName === name) return item;
        for (let i = 0; i < item.children.length; ++i) {
            const inside = found(item.children[i], name);
            if (inside) return inside;
        }
        return null;
    }
    // Qt's own folder panel stands on the window's overlay; the desktop's
    // chooser is a window of its own and picks as the desktop does. Qt draws
    // it plain, or in Fusion's style once the controls have taken that one,
    // whose folder panel names its list as its files panel does (only the
    // folder panel is up when this is asked).
    function ownFolderPanel() {
        const overlay = host.T.Overlay.overlay;
        if (!overlay) return false;
        for (let i = 0; i < overlay.children.length; ++i)
            if (holds(overlay.children[i], "folderDialogListView") || holds(overlay.children[i], "fileDialogListView"))
                return true;
        return false;
    }
    function holds(item, name) {
        if (item.objectName === name) return true;
        for (let i = 0; i < item.children.length; ++i)
            if (holds(item.children[i], name)) return true;
        return false;
    }
}
