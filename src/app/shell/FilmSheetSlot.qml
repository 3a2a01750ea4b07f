import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell
import Korvessan.Runs
import Korvessan.Notes
import Korvessan.Index

// One place of the film window's sheet layer. It holds the sheet `kept`
// names, which comes and goes with the glide; a sheet taken down keeps what
// it showed while it fades, and asked for again meanwhile it comes back a
// new sheet. Which place shows which sheet is the film window's.
MotionPresence {
    id: sheetLayer
    required property var film
    // The film window's model.
    required property var view
    property string kept: ""
    motion: "glide"
    afresh: true
    sourceComponent: kept === "turnover" ? turnoverSheet
                     : kept === "relink" || kept === "share" ? houseSheet : otherSheet
    Component {
        id: turnoverSheet
        TurnoverSheet { film: sheetLayer.film; motion: ""; leaving: sheetLayer.leaving }
    }
    Component {
        id: otherSheet
        AttachedSheet {
            objectName: "sheet-" + sheetLayer.kept
            motion: ""
            // Each sheet at its own width: its content takes the sheet's.
            sheetWidth: ({ "lockPicture": 540, "deliver": 640, "editorSetup": 560, "brief": 720, "look": 1120,
                           "learnTechnique": 520, "styleFromVideo": 540 })[sheetLayer.kept] || 520
            onDismiss: sheetLayer.kept === "editorSetup" && editorSetupLoader.item ? editorSetupLoader.item.dismiss()
                       : sheetLayer.kept === "look" && lookLoader.item ? lookLoader.item.dismiss()
                       : sheetLayer.view.setSheet("")
            Loader {
                width: parent.width
                active: sheetLayer.kept === "lockPicture"
                visible: active
                sourceComponent: LockPictureSheet { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
            Loader {
                width: parent.width
                active: sheetLayer.kept === "deliver"
                visible: active
                sourceComponent: DeliverSheet { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
            Loader {
                id: editorSetupLoader
                width: parent.width
                active: sheetLayer.kept === "editorSetup"
                visible: active
                sourceComponent: EditorSetupSheet { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
            Loader {
                width: parent.width
                active: sheetLayer.kept === "brief"
                visible: active
                sourceComponent: BriefSheet {
                    film: sheetLayer.film
                    leaving: sheetLayer.leaving
                    panels: BriefPanels {}
                }
            }
            Loader {
                width: parent.width
                active: sheetLayer.kept === "styleFromVideo"
                visible: active
                sourceComponent: StyleFromVideoSheet {
                    film: sheetLayer.film
                    leaving: sheetLayer.leaving
                    onDone: sheetLayer.view.setSheet("")
                }
            }
            Loader {
                width: parent.width
                active: sheetLayer.kept === "learnTechnique"
                visible: active
                focus: active
                sourceComponent: LearnTechniqueSheet { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
            Loader {
                id: lookLoader
                width: parent.width
                active: sheetLayer.kept === "look"
                visible: active
                focus: active
                sourceComponent: LookSheet { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
            Unbuilt {
                visible: sheetLayer.kept !== "lockPicture" && sheetLayer.kept !== "deliver" && sheetLayer.kept !== "editorSetup"
                         && sheetLayer.kept !== "brief" && sheetLayer.kept !== "styleFromVideo" && sheetLayer.kept !== "look"
                         && sheetLayer.kept !== "learnTechnique"
                width: 480
                height: visible ? 120 : 0
                what: "This sheet"
            }
        }
    }

    // The system's own sheets hang under the titlebar and the banners there,
    // which stay in reach: the scrim begins where the card does.
    Component {
        id: houseSheet
        SystemSheet {
            objectName: "sheet-" + sheetLayer.kept
            motion: ""
            sheetWidth: sheetLayer.kept === "relink" ? 620 : 580
            sheetTop: relinkLoader.item ? relinkLoader.item.topOffset : 52
            readonly property Item shown: relinkLoader.item || shareLoader.item
            label: shown ? shown.Accessible.name : ""
            onDismiss: relinkLoader.item ? relinkLoader.item.dismiss() : sheetLayer.view.setSheet("")
            Loader {
                id: relinkLoader
                width: parent.width
                active: sheetLayer.kept === "relink"
                visible: active
                sourceComponent: RelinkSheetView { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
            Loader {
                id: shareLoader
                width: parent.width
                active: sheetLayer.kept === "share"
                visible: active
                sourceComponent: ShareSheetView { film: sheetLayer.film; leaving: sheetLayer.leaving }
            }
        }
    }
}
