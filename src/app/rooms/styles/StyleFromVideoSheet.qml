import QtQuick
import Korvessan

// Making a style from a reference video; it comes with the styles views.
Unbuilt {
    objectName: "styleFromVideoSheet"
    property var film
    what: "A style from a video"
}
