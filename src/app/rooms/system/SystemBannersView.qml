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

    // Each banner comes down from the top edge and fades in, and goes back
    // up as it fades out, with the kit's settle (at once while reduce motion
    // holds); the strip grows and shrinks with it.
    component BannerSlot: Item {
        id: slot
        property alias shown: presence.shown
        property alias sourceComponent: presence.sourceComponent
        readonly property alias progress: presence.progress
        width: parent ? parent.width : 1440
        height: 36 * presence.progress
        visible: height > 0
        clip: true
        MotionPresence {
            id: presence
            width: slot.width
            height: 36
            motion: "settle"
            stillWhenReduced: true
            fromY: -36
        }
    }
    BannerSlot {
        objectName: "offlineSlot"
        shown: bannersModel.offline
        sourceComponent: offlineRow
    }
    BannerSlot {
        objectName: "missingSlot"
        shown: bannersModel.missingCount > 0
        sourceComponent: missingRow
    }

    Component {
        id: offlineRow
        Item {
            Banner {
                systemLine: true
                iconWeight: Font.Medium
                id: offlineBanner
                objectName: "offlineBanner"
                anchors.fill: parent
                icon: "wifi.slash"
                // While a retry runs, a spinner stands where the symbol was.
                busy: bannersModel.reconnecting
                title: bannersModel.reconnecting ? "Reconnecting…" : "You’re offline."
                detail: bannersModel.reconnecting ? ""
                        : "You can watch, mark, write notes and turn them over. An editor that works online picks them up when you’re back."
                detailColor: Gate.text.tertiary
                Accessible.role: Accessible.AlertMessage
                Accessible.name: "You’re offline"
                GateText {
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
        }
    }
    Component {
        id: missingRow
        Banner {
            systemLine: true
            iconWeight: Font.Medium
            objectName: "missingBanner"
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
}
