import QtQuick
import Korvessan.Kit

// How fast or how carefully the editor works, with the sentence that says
// what the chosen stop means. `picked` hands the caller the quality chosen.
Column {
    id: control
    property string quality: "balanced"
    signal picked(string quality)
    readonly property var qualities: KitOverlays.qualities()

    spacing: 8

    StopSlider {
        objectName: "slider"
        width: control.width
        label: "Speed and quality"
        stops: control.qualities.map(q => ({ "value": q.value, "name": q.name }))
        selection: control.quality
        onPicked: value => control.picked(value)
    }
    // 2.99 points between its lines and half that above and below them: Qt
    // puts each line's leading under it, so half of it moves above the first
    // line and none stays under the last.
    GateText {
        objectName: "sentence"
        width: control.width
        text: {
            for (const q of control.qualities)
                if (q.value === control.quality)
                    return q.sentence;
            return "";
        }
        wrapMode: Text.Wrap
        font: Gate.uiFont(11.5, 400)
        color: Gate.text.tertiary
        leading: 2.99
    }
}
