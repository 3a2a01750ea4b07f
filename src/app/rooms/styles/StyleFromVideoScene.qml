import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// The sheet that makes a style from videos, filling the canvas's height over
// the window's ground: a link row, a file row and what the director likes.
Rectangle {
    id: scene
    required property var film
    required property string link
    required property url file
    required property string ask
    width: 540
    height: 470
    color: Gate.surface.ground

    StyleFromVideoSheet {
        id: sheet
        width: 540
        height: Math.max(implicitHeight, scene.height)
        film: scene.film
    }

    Component.onCompleted: {
        // The sheet's rows are its own model's; the scene fills them as a
        // director would, through that model.
        let videos = null;
        for (let i = 0; i < sheet.data.length; ++i)
            if (typeof sheet.data[i].setFile === "function") videos = sheet.data[i];
        if (!videos) return;
        videos.startWith(scene.link, scene.ask);
        videos.add();
        const rows = videos.rows;
        videos.setFile(rows[rows.length - 1].id, scene.file);
    }
}
