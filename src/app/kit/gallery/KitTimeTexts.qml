import QtQuick
import Korvessan
import Korvessan.Kit

// Time labels with and without frames and length, the shape tags of every
// shape and a HUD tag.
Rectangle {
    color: Gate.surface.ground

    Column {
        x: 20
        y: 20
        spacing: 14
        TimecodeLabel { objectName: "label-plain"; time: 65.125; fps: 24 }
        TimecodeLabel { objectName: "label-frames"; time: 65.125; fps: 24; showsFrames: true; total: 3725.4 }
        TimecodeLabel { objectName: "label-total"; time: 10.04; fps: 25; total: 59.5 }
        TimecodeLabel { objectName: "label-rate"; time: 3.3; fps: 0.4; showsFrames: true; total: 360000 }
        TimecodeLabel { objectName: "label-nan"; time: NaN; fps: NaN; showsFrames: true }
    }
    Flow {
        x: 20
        y: 190
        width: 680
        spacing: 10
        ShapeTag { objectName: "shape-wide"; frameWidth: 1920; frameHeight: 1080 }
        ShapeTag { objectName: "shape-vertical"; frameWidth: 1080; frameHeight: 1920 }
        ShapeTag { objectName: "shape-portrait"; frameWidth: 1080; frameHeight: 1350 }
        ShapeTag { objectName: "shape-square"; frameWidth: 1080; frameHeight: 1080 }
        ShapeTag { objectName: "shape-widescreen"; frameWidth: 2048; frameHeight: 858 }
        ShapeTag { objectName: "shape-thin"; frameWidth: 10000; frameHeight: 100 }
        ShapeTag { objectName: "shape-none"; frameWidth: 0; frameHeight: 0 }
        HUDTag { objectName: "hud"; text: "1:05 · 24 fps" }
    }
}
