import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// Which events become desktop notifications and how quietly. While the
// desktop refuses Korvessan's notifications a banner leads to its settings
// and the groups show their stored choices dimmed.
SettingsPane {
    id: pane
    objectName: "notificationsPane"
    property bool preview: false
    property int revision: 0
    function stored(key) { return (revision, prefs.value(key)); }

    SettingsPreferences {
        id: prefs
        onChanged: pane.revision++
    }
    NotificationsPaneModel {
        id: permission
        preview: pane.preview
    }

    // The banner stands 16 below the pane's top; the groups follow it and
    // one another on their own spacing.
    Item {
        visible: permission.bannerShown
        width: parent.width
        height: 16 + 36
        SystemCardBackground {
            objectName: "notificationsBanner"
            y: 16
            width: parent.width
            height: 36
            radius: 10
            fill: Gate.surface.panel
            // Symbol, text, a flexible space of at least 8 and the button,
            // 10 apart, 14 in from either end.
            KitIcon {
                id: bell
                x: 14
                symbol: "bell.slash"
                pixels: 12
                color: Gate.text.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
            GateText {
                objectName: "notificationsBannerText"
                x: bell.x + bell.width + 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, openSettings.x - 10 - 8 - 10 - x))
                text: permission.bannerText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Gate.uiFont(12.5, 400)
                color: Gate.text.primary
            }
            GateButton {
                id: openSettings
                objectName: "openNotificationSettings"
                x: parent.width - 14 - width
                anchors.verticalCenter: parent.verticalCenter
                size: "small"
                text: permission.bannerButton
                onClicked: permission.openSettings()
            }
        }
    }

    Column {
        objectName: "notificationsGroups"
        width: parent.width
        enabled: !permission.denied

        SettingsGroup {
            label: "Tell me when"
            width: parent.width
            SettingsRow {
                first: true
                label: "A cut is ready"
                GateSwitch {
                    on: pane.stored("notifyCutReady") === true
                    onToggled: v => prefs.set("notifyCutReady", v)
                }
            }
            SettingsRow {
                label: "The editor has a question"
                GateSwitch {
                    on: pane.stored("notifyQuestion") === true
                    onToggled: v => prefs.set("notifyQuestion", v)
                }
            }
            SettingsRow {
                label: "The editor can’t do a note"
                GateSwitch {
                    on: pane.stored("notifyCant") === true
                    onToggled: v => prefs.set("notifyCant", v)
                }
            }
            SettingsRow {
                label: "An outside note arrives"
                detail: "Groups notes from share links into one notification."
                GateSelect {
                    objectName: "notifyOutsideSelect"
                    options: [{ value: "now", title: "Right away" }, { value: "hourly", title: "Once an hour" },
                        { value: "daily", title: "Once a day" }, { value: "never", title: "Never" }]
                    selection: String(pane.stored("notifyOutside"))
                    onChosen: v => prefs.set("notifyOutside", String(v))
                }
            }
            SettingsRow {
                label: "A delivery finishes"
                GateSwitch {
                    objectName: "notifyDeliverySwitch"
                    on: pane.stored("notifyDelivery") === true
                    onToggled: v => prefs.set("notifyDelivery", v)
                }
            }
        }
        SettingsGroup {
            label: "Quiet"
            width: parent.width
            SettingsRow {
                first: true
                label: "Hold notifications during a screening"
                detail: "They wait until you’re back on your notes."
                GateSwitch {
                    on: pane.stored("holdDuringScreening") === true
                    onToggled: v => prefs.set("holdDuringScreening", v)
                }
            }
            SettingsRow {
                label: "Sound"
                GateSelect {
                    objectName: "notificationSoundSelect"
                    options: [{ value: "default", title: "System sound" }, { value: "none", title: "None" }]
                    selection: String(pane.stored("notificationSound"))
                    onChosen: v => prefs.set("notificationSound", String(v))
                }
            }
        }
    }
}
