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
    Text {
        objectName: "sentence"
        FontMetrics { id: metrics; font: Gate.uiFont(11.5, 400) }
        width: control.width
        text: {
            for (const q of control.qualities)
                if (q.value === control.quality)
                    return q.sentence;
            return "";
        }
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Gate.uiFont(11.5, 400)
        color: Gate.text.tertiary
        lineHeightMode: Text.FixedHeight
        lineHeight: metrics.height + 2.99
        topPadding: 1.495
        bottomPadding: 1.495
    }
}
