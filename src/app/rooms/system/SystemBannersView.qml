import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.System

// The system banners under the titlebar: offline, then missing footage. The
// model keeps the film's network flag and missing list current while shown.
Column {
    id: banners
    objectName: "systemBanners"
    required property var film
    property alias model: bannersModel
    width: parent ? parent.width : 1440

    SystemBannersModel { id: bannersModel; film: banners.film }
    Component.onCompleted: bannersModel.appear(banners)
    Component.onDestruction: bannersModel.disappear()

    Item {
        width: parent.width
        visible: bannersModel.offline
        height: visible ? 36 : 0
        Banner {
            id: offlineBanner
            objectName: "offlineBanner"
            anchors.fill: parent
            icon: bannersModel.reconnecting ? "" : "wifi.slash"
            title: bannersModel.reconnecting ? "Reconnecting…" : "You’re offline."
            detail: bannersModel.reconnecting ? ""
                    : "You can watch, mark, write notes and turn them over. An editor that works online picks them up when you’re back."
            Accessible.role: Accessible.AlertMessage
            Accessible.name: "You’re offline"
            Text {
                objectName: "lastConnected"
                visible: text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: bannersModel.lastConnectedText
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            GateButton {
                text: "Try again"
                size: "small"
                enabled: !bannersModel.reconnecting
                onClicked: bannersModel.retry()
            }
        }
        // While a retry runs, a spinner stands where the symbol was.
        RingSpinner {
            objectName: "reconnectingSpinner"
            visible: bannersModel.reconnecting
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 13
        }
    }

    Banner {
        objectName: "missingBanner"
        width: parent.width
        visible: bannersModel.missingCount > 0
        height: visible ? 36 : 0
        alert: true
        icon: "exclamationmark.triangle"
        title: bannersModel.missingTitle
        detail: bannersModel.missingDetail
        Accessible.role: Accessible.AlertMessage
        Accessible.name: bannersModel.missingAccessible
        GateButton {
            text: "Find footage…"
            size: "small"
            onClicked: bannersModel.findFootage()
        }
    }
}
