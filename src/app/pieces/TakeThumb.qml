import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The small picture of a take: its thumbnail file, else the painted art of
// its scene. `path` and `scene` come from the film (the take's thumbnail and
// the scene it is filed under, or the fallback scene).
Thumbnail {
    property string thumbnailPath
    property int scene: 1
    implicitWidth: 64
    implicitHeight: 36
    path: thumbnailPath
    art: NotesParts.artForScene(scene)
    cornerRadius: 4
}
