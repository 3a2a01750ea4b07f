import QtQuick
import QtQuick.Shapes

// Diagonals rising to the right, 6 apart along x, in white at `strength`:
// the opacity of the lines, which each use gives (an opacity set on the item
// would dim the lines' own over again).
// One path of many lines: a path per line would have to be added to and taken
// from the shape as the width changes. With a `radius` the lines end on the
// rounded rectangle of the box they fill, as a rounded clip would cut them
// (Qt's own clip is square).
Shape {
    id: hatching
    required property real strength
    property real radius: 0
    clip: true
    readonly property int lines: width > 0 ? Math.ceil((width + height) / 6) : 0
    // The part of the line x + y = c inside the box with rounded corners, as
    // the range of its x; null where the line misses it.
    function span(c, w, h, r) {
        let lo = Math.max(0, c - h), hi = Math.min(w, c);
        if (lo > hi) return null;
        if (r <= 0) return [lo, hi];
        // A corner's circle met by the line: the smaller or the larger root.
        const meet = (cx, cy, larger) => {
            const b = cx + c - cy;
            const d = b * b - 2 * (cx * cx + (c - cy) * (c - cy) - r * r);
            if (d < 0) return NaN;
            return (b + (larger ? 1 : -1) * Math.sqrt(d)) / 2;
        };
        const inCorner = (x, cx, cy) => (x < r || x > w - r) && (c - x < r || c - x > h - r)
            && (x - cx) * (x - cx) + (c - x - cy) * (c - x - cy) > r * r;
        const centre = (x) => [x < r ? r : w - r, (c - x) < r ? r : h - r];
        const [lx, ly] = centre(lo);
        if (inCorner(lo, lx, ly)) lo = meet(lx, ly, false);
        const [hx, hy] = centre(hi);
        if (inCorner(hi, hx, hy)) hi = meet(hx, hy, true);
        return isNaN(lo) || isNaN(hi) || lo > hi ? null : [lo, hi];
    }
    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, hatching.strength)
        strokeWidth: 1
        // Lines end on the curve, not half a pixel past it.
        capStyle: ShapePath.FlatCap
        fillColor: "transparent"
        PathMultiline {
            paths: {
                const w = hatching.width, h = hatching.height;
                const r = Math.max(0, Math.min(hatching.radius, w / 2, h / 2));
                const out = [];
                for (let i = 0; i < hatching.lines; ++i) {
                    const x = -h + i * 6;
                    if (r <= 0) {
                        out.push([Qt.point(x, h), Qt.point(x + h, 0)]);
                        continue;
                    }
                    const s = hatching.span(x + h, w, h, r);
                    // A line that misses the corner keeps its place in the
                    // list, outside the box, so the count stays the same.
                    out.push(s ? [Qt.point(s[0], x + h - s[0]), Qt.point(s[1], x + h - s[1])]
                               : [Qt.point(-8, -8), Qt.point(-7, -8)]);
                }
                return out;
            }
        }
    }
}
