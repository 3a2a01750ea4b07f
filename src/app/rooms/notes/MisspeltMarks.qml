import QtQuick
import QtQuick.Shapes
import Korvessan.Kit

// The desktop's mark under a misspelt word: a wavy line in the alert colour
// just below the baseline, one piece for each line the word lies on.
Item {
    id: marks
    required property Item edit
    // [{start, length}], as the highlighter marks them.
    property var words: []
    anchors.fill: edit

    // A caret's rectangle stands on the line's letters: its top is the
    // baseline less the font's ascent.
    FontMetrics {
        id: metrics
        font: marks.edit.font
    }

    readonly property var runs: {
        edit.text; edit.width; edit.contentHeight;
        const out = [];
        for (const word of words) {
            // Marks are read a turn after an edit: one may point past the text.
            if (word.start + word.length > edit.length) continue;
            let run = null;
            for (let p = word.start; p <= word.start + word.length; ++p) {
                const r = edit.positionToRectangle(p);
                if (run && r.y === run.y) {
                    run.to = r.x;
                    continue;
                }
                if (run) out.push(run);
                run = { from: r.x, to: r.x, y: r.y };
            }
            if (run) out.push(run);
        }
        return out.filter(run => run.to - run.from >= 1);
    }

    Repeater {
        model: marks.runs
        Shape {
            id: mark
            required property var modelData
            objectName: "misspeltMark"
            x: modelData.from
            y: modelData.y + metrics.ascent + 1
            width: modelData.to - modelData.from
            height: 3
            ShapePath {
                strokeColor: Gate.state.alert
                strokeWidth: 1
                fillColor: "transparent"
                PathPolyline {
                    path: {
                        const points = [];
                        for (let x = 0, up = true; x <= mark.width; x += 2, up = !up)
                            points.push(Qt.point(x, up ? 0.5 : 2.5));
                        return points;
                    }
                }
            }
            Accessible.ignored: true
        }
    }
}
