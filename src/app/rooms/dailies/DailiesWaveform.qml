import QtQuick
import Korvessan
import Korvessan.Kit

// A still waveform drawn from a formula, not from the take's sound: a take
// without words shows it in place of its lines.
Canvas {
    id: wave
    objectName: "dailiesWaveform"
    opacity: 0.7
    Accessible.ignored: true
    readonly property color ink: Gate.text.disabled
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.clearRect(0, 0, width, height)
        if (width <= 0) return
        ctx.fillStyle = wave.ink
        for (let x = 0; x < width; x += 3) {
            const h = height * (Math.abs(Math.sin(0.09 * x) * Math.cos(0.031 * x)) * 0.3 + 0.35)
            ctx.fillRect(x, (height - h) / 2, 1, h)
        }
    }
}
