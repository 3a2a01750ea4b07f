import QtQuick
import Korvessan
import Korvessan.Kit

// Banners (plain and alert, with a detail too long for the line), a hanging
// and a centred sheet, each over its own window-sized area, and an empty
// state.
Rectangle {
    color: Gate.surface.canvas

    Column {
        x: 20
        y: 20
        spacing: 10
        Banner {
            objectName: "banner"
            width: 860
            icon: "pause.fill"
            title: "Editor paused"
            detail: "It picks up where it stopped."
            GateButton { kind: "ghost"; size: "small"; text: "Resume" }
        }
        Banner {
            objectName: "banner-alert"
            width: 860
            icon: "exclamationmark.triangle.fill"
            title: "Editor stopped"
            alert: true
            detail: "The editor stopped after it lost the connection to the tool server, and everything it had not kept yet is waiting for the next run to pick it up again."
            GateButton { objectName: "banner-alert-button"; kind: "ghost"; size: "small"; text: "Try again" }
        }
    }

    Item {
        objectName: "hanging-area"
        x: 20
        y: 120
        width: 420
        height: 330
        clip: true
        Rectangle { anchors.fill: parent; color: Gate.surface.panel }
        AttachedSheet {
            objectName: "hanging"
            sheetWidth: 360
            SheetHeader { title: "Lock picture"; subtitle: "Nothing changes in the cut after this." }
            Item { width: parent.width; height: 60 }
            SheetFooter {
                leading: GateButton { kind: "ghost"; text: "Cancel" }
                trailing: GateButton { kind: "steel"; text: "Lock" }
            }
        }
    }

    Item {
        objectName: "centred-area"
        x: 460
        y: 120
        width: 420
        height: 330
        clip: true
        Rectangle { anchors.fill: parent; color: Gate.surface.panel }
        AttachedSheet {
            objectName: "centred"
            center: true
            sheetWidth: 320
            SheetHeader { title: "Share" }
            SheetFooter {
                trailing: GateButton { kind: "normal"; text: "Done" }
            }
        }
    }

    EmptyStateView {
        objectName: "empty"
        x: 20
        y: 470
        width: 860
        height: implicitHeight
        title: "No footage yet"
        message: "Bring the takes of a shooting day into the film, and the editor looks at every one of them before it cuts anything at all."
        GateButton { kind: "steel"; text: "Add footage" }
        GateButton { kind: "normal"; text: "Open folder" }
    }
}
