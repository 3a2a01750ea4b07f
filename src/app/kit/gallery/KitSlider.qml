import QtQuick
import Korvessan
import Korvessan.Kit

// Stop sliders: the speed and quality control, one and two stops, a selection
// that is no stop, a track under 17 points, and disabled.
Rectangle {
    color: Gate.surface.ground

    Column {
        x: 24
        y: 24
        spacing: 22

        SpeedQualityControl {
            id: quality
            objectName: "quality"
            width: 360
            property string chosen: "balanced"
            quality: chosen
            onPicked: value => chosen = value
        }
        Row {
            spacing: 32
            StopSlider {
                objectName: "one-stop"
                width: 120
                label: "One"
                stops: [{ "value": 1, "name": "Only" }]
                selection: 1
            }
            StopSlider {
                objectName: "two-stops"
                width: 160
                label: "Two"
                stops: [{ "value": "a", "name": "Left" }, { "value": "b", "name": "Right" }]
                selection: "b"
            }
            StopSlider {
                objectName: "no-stop"
                width: 200
                label: "None chosen"
                stops: [{ "value": 1, "name": "One" }, { "value": 2, "name": "Two" }, { "value": 3, "name": "Three" }]
                selection: 9
            }
        }
        Row {
            spacing: 32
            StopSlider {
                objectName: "disabled"
                width: 240
                enabled: false
                label: "Disabled"
                stops: [{ "value": 1, "name": "Low" }, { "value": 2, "name": "Middle" }, { "value": 3, "name": "High" }]
                selection: 2
            }
            StopSlider {
                objectName: "narrow"
                width: 12
                label: "Narrow"
                stops: [{ "value": 1, "name": "A" }, { "value": 2, "name": "B" }]
                selection: 2
            }
        }
    }
}
