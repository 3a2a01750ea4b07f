import QtQuick
import Korvessan

// The styles' parts of the brief, for a brief form's `panels`: the style
// picker and the sheet that makes a style from a video. Each is made in a
// place that gives it the form (`briefForm`).
QtObject {
    readonly property Component stylePicker: Component {
        BriefStylePicker {
            required property var briefForm
            film: briefForm ? briefForm.form.film : null
            style: briefForm ? briefForm.form.style : ""
            onPicked: id => briefForm.form.style = id
        }
    }
    readonly property Component styleFromVideo: Component {
        StyleFromVideoSheet {
            required property var briefForm
            readonly property var from: briefForm ? briefForm.styleFrom : null
            film: briefForm ? briefForm.form.film : null
            leaving: briefForm ? briefForm.styleFromLeaving : false
            startPath: from && from.path ? from.path : ""
            startAsk: from && from.why ? from.why : ""
            onDone: briefForm.styleFrom = null
        }
    }
}
