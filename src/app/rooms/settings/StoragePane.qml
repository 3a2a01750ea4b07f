import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// Where new films are saved, linking or copying footage, how much of the
// disk the films take, and clearing the render cache.
SettingsPane {
    id: pane
    objectName: "storagePane"
    property var app: null
    property bool preview: false
    property int revision: 0
    readonly property string footage: (revision, String(prefs.value("footageImport")))

    SettingsPreferences {
        id: prefs
        onChanged: pane.revision++
    }
    StoragePaneModel {
        id: storage
        app: pane.app
        preview: pane.preview
    }
    // Measured each time the pane comes on screen, the window shown again
    // included: what was made or deleted meanwhile shows.
    OnScreen {
        item: pane
        onAppeared: storage.measure()
    }

    SettingsGroup {
        objectName: "libraryGroup"
        label: "Library"
        width: parent.width
        SettingsRow {
            first: true
            label: "Location"
            Rectangle {
                objectName: "libraryField"
                width: 260
                height: 28
                color: "transparent"
                GateFieldBackground { anchors.fill: parent }
                Row {
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    KitIcon {
                        id: locationSymbol
                        objectName: "locationSymbol"
                        font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "folder"
                        pixels: 11
                        color: Gate.text.tertiary
                    }
                    GateText {
                        objectName: "libraryShown"
                        // The row's 8 stands on both sides of the flexible
                        // space after the path.
                        width: parent.width - locationSymbol.width - 8 - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: storage.libraryShown
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font: Gate.uiFont(12, 400)
                        color: Gate.text.primary
                    }
                }
                readonly property string help: storage.libraryPath
            }
            GateButton {
                objectName: "changeLibrary"
                kind: "normal"
                text: "Change…"
                onClicked: storage.chooseLibrary()
            }
        }
        SettingsRow {
            label: "When you bring footage"
            detail: "Linking saves space. Copying keeps films working when drives are unplugged."
            GateSegmented {
                objectName: "footageImport"
                options: [{ value: "link", title: "Link to originals" }, { value: "copy", title: "Copy into library" }]
                selection: pane.footage
                onChosen: v => prefs.set("footageImport", String(v))
            }
        }
    }
    Item {
        visible: storage.lowSpace
        width: parent.width
        height: lowSpaceBanner.height + 16
        Banner {
            id: lowSpaceBanner
            objectName: "lowSpaceBanner"
            y: 16
            width: parent.width
            radius: 10
            icon: "exclamationmark.triangle"
            title: "Less than 10 GB free."
            detail: "The editor may not be able to finish a cut."
            alert: true
        }
    }
    SettingsGroup {
        objectName: "usageGroup"
        label: storage.usageTitle
        width: parent.width
        Column {
            x: 14
            width: parent.width - 28
            topPadding: 14
            bottomPadding: 14
            spacing: 10
            // The disk on its track: what the films take reads against what is left.
            RoundedClip {
                objectName: "usageTrack"
                width: parent.width
                height: 8
                radius: 4
                ClippedFill { anchors.fill: parent; color: Gate.surface.hover }
                Row {
                    objectName: "usageMeter"
                    width: parent.width
                    height: 8
                    spacing: 1
                    Accessible.name: storage.slices.map(s => s.label).join(", ")
                    Repeater {
                        model: storage.slices
                        // Plain blocks: the track's curve cuts the first and the last.
                        delegate: ClippedFill {
                            required property var modelData
                            objectName: "usageSlice"
                            height: 8
                            width: modelData.bytes <= 0 ? 0 : Math.max(2, modelData.bytes / storage.capacity * (parent.width))
                            color: Gate.steel[modelData.steel] || Gate.text.tertiary
                        }
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 18
                Repeater {
                    model: storage.slices
                    delegate: Row {
                        required property var modelData
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 2
                            color: Gate.steel[modelData.steel] || Gate.text.tertiary
                        }
                        GateText {
                            objectName: "usageLegend"
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: Gate.font.small
                            color: Gate.text.tertiary
                        }
                    }
                }
            }
        }
    }
    SettingsGroup {
        label: "Cleanup"
        width: parent.width
        SettingsRow {
            first: true
            label: "Render cache"
            detail: storage.cacheDetail
            GateButton {
                objectName: "clearCache"
                text: storage.clearTitle
                enabled: storage.canClear
                onClicked: storage.clearCache()
            }
        }
    }
}
