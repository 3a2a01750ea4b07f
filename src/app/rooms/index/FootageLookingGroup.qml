import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Index

// "Looking at footage": who describes the shots of new footage, with which
// tier or model, whether it starts by itself, and whether the local model
// can run here, with the ways out when it cannot.
SettingsGroup {
    id: group
    objectName: "footageLookingGroup"
    property var film: null
    property bool preview: false
    readonly property FootageLookingModel looking: FootageLookingModel {
        film: group.film
        preview: group.preview
    }
    label: "Looking at footage"
    note: "The editor reads what\u2019s found here to log takes, and you can search it in Dailies with Ctrl+F."
    Component.onCompleted: looking.check()

    SettingsRow {
        objectName: "lookWithRow"
        first: true
        label: "Look with"
        detail: group.looking.engineDetail
        GateSegmented {
            options: group.looking.engineOptions
            selection: group.looking.engine
            onChosen: value => group.looking.engine = value
        }
    }
    SettingsRow {
        objectName: "installRow"
        visible: !group.looking.routed && group.looking.setup === "noMLX"
        label: "mlx-vlm isn\u2019t installed"
        detail: "Copy Command gives a line for a terminal: Debian\u2019s python3-venv, then mlx-vlm for the processor in a folder of its own. Until then, nothing is described; shots and sounds are still found."
        GateButton {
            objectName: "copyCommand"
            text: "Copy Command"
            onClicked: group.looking.copyCommand()
        }
    }
    SettingsRow {
        id: localRow
        objectName: "localDetailRow"
        visible: !group.looking.routed && group.looking.setup !== "noMLX"
        label: "Detail"
        detail: group.looking.localDetail
        GateButton {
            objectName: "downloadButton"
            visible: group.looking.showsDownload
            text: "Download"
            readonly property string help: group.looking.downloadHelp
            onClicked: group.looking.download()
        }
        GateButton {
            objectName: "useQuickButton"
            visible: group.looking.showsUseQuick
            text: "Use Quick"
            onClicked: group.looking.useQuick()
        }
        // The row's context menu: "Cancel Download" while the chosen tier downloads, else nothing.
        onContextRequested: at => { if (group.looking.canCancel) cancelMenu.open(at) }
        GateMenu {
            id: cancelMenu
            objectName: "cancelMenu"
            anchor: localRow
            entries: [{ "title": "Cancel Download" }]
            onChosen: group.looking.cancelDownload()
        }
        GateSelect {
            objectName: "detailSelect"
            options: group.looking.detailOptions
            selection: group.looking.detail
            onChosen: value => group.looking.detail = value
        }
    }
    SettingsRow {
        objectName: "routedRow"
        visible: group.looking.routed
        label: "Detail"
        detail: group.looking.routedDetail
        GateSelect {
            objectName: "versionSelect"
            options: group.looking.versionOptions
            selection: group.looking.version
            onChosen: value => group.looking.version = value
        }
    }
    SettingsRow {
        objectName: "automaticRow"
        label: "Look at new footage automatically"
        GateSwitch {
            on: group.looking.automatic
            onToggled: on => group.looking.automatic = on
        }
    }
}
