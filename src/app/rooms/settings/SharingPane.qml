import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// Screening links aren't in this copy: the account row says so beside a
// "Sign In" that stays disabled, and the defaults for new links are shown
// but can't be changed. Only crediting outside notes works.
SettingsPane {
    id: pane
    objectName: "sharingPane"
    property bool preview: false
    property int revision: 0
    function stored(key) { return (revision, prefs.value(key)); }
    readonly property bool download: stored("linkAllowDownload") === true
    // While downloads aren't allowed the watermark always shows on.
    readonly property bool watermarkShown: stored("linkWatermark") === true || !download

    SettingsPreferences {
        id: prefs
        onChanged: pane.revision++
    }

    SettingsGroup {
        label: "Account"
        width: parent.width
        Item {
            width: parent.width
            height: Math.max(64, account.implicitHeight + 20)
            Row {
                id: account
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16
                Rectangle {
                    width: 32
                    height: 32
                    radius: 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: Gate.surface.hover
                    border.color: Gate.over(Gate.line.strong, color)
                    border.width: 1
                    KitIcon {
                        objectName: "accountSymbol"
                        font.weight: Font.Medium
                        anchors.centerIn: parent
                        symbol: "person"
                        pixels: 13
                        color: Gate.text.secondary
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32 - signIn.width - 32
                    spacing: 2
                    GateText {
                        width: parent.width
                        text: "Screening links aren’t available yet"
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Gate.uiFont(13, 600)
                        color: Gate.text.primary
                    }
                    GateText {
                        objectName: "accountDetail"
                        width: parent.width
                        text: "Korvessan works on this computer only. To share a cut now, export a screening copy from File › Share Cut…"
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Gate.uiFont(11.5, 400)
                        color: Gate.text.tertiary
                    }
                }
                // The hover is the holder's: a disabled button sees none.
                Item {
                    id: signIn
                    objectName: "signInHolder"
                    property string help: "Sharing isn’t set up on this computer."
                    anchors.verticalCenter: parent.verticalCenter
                    width: signInButton.implicitWidth
                    height: signInButton.implicitHeight
                    GateButton {
                        id: signInButton
                        objectName: "signIn"
                        anchors.fill: parent
                        text: "Sign In"
                        enabled: false
                    }
                }
            }
        }
    }
    SettingsGroup {
        objectName: "newLinksGroup"
        label: "New screening links"
        note: "These are defaults for when screening links arrive. Each link can be changed in its Share sheet."
        width: parent.width
        enabled: false
        SettingsRow {
            first: true
            label: "Viewers can leave notes"
            GateSwitch {
                on: pane.stored("linkViewersCanNote") === true
                onToggled: v => prefs.set("linkViewersCanNote", v)
            }
        }
        SettingsRow {
            label: "Links expire"
            GateSelect {
                objectName: "linkExpirySelect"
                options: [{ value: 0, title: "Never" }, { value: 1, title: "After 1 day" },
                    { value: 7, title: "After 7 days" }, { value: 30, title: "After 30 days" }]
                selection: Number(pane.stored("linkExpiryDays"))
                onChosen: v => prefs.setInteger("linkExpiryDays", Number(v))
            }
        }
        SettingsRow {
            label: "Watermark with the viewer’s name"
            enabled: pane.download
            GateSwitch {
                objectName: "watermarkSwitch"
                on: pane.watermarkShown
                onToggled: v => prefs.set("linkWatermark", v)
            }
        }
        SettingsRow {
            label: "Allow download"
            GateSwitch {
                on: pane.download
                onToggled: v => prefs.set("linkAllowDownload", v)
            }
        }
        SettingsRow {
            label: "Require a password"
            GateSwitch {
                on: pane.stored("linkRequirePassword") === true
                onToggled: v => prefs.set("linkRequirePassword", v)
            }
        }
    }
    SettingsGroup {
        label: "Outside notes"
        width: parent.width
        SettingsRow {
            first: true
            label: "Show who wrote each note to the editor"
            detail: "Accepted notes keep the author’s name, so the editor can weigh a client note against yours."
            GateSwitch {
                objectName: "creditSwitch"
                on: pane.stored("creditOutsideNotes") === true
                onToggled: v => prefs.set("creditOutsideNotes", v)
            }
        }
    }
}
