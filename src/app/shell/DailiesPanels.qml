import QtQuick
import Korvessan

// The other rooms' views the dailies room shows, for its `panels`: the
// editor's question card over the main area, the index's search, lane and
// shots row, and the made group in the sidebar. Each is made in a place that
// gives it what it shows as its required properties.
QtObject {
    readonly property Component questionCard: Component {
        QuestionCard {
            primary: false
            steel: false
        }
    }
    readonly property Component searchView: Component {
        DailiesSearchView {
            required preview
            takeMenu: Component {
                DailiesTakeMenu {
                    property string shotID
                    required property var search
                    onPlay: search.open(shotID)
                }
            }
        }
    }
    readonly property Component madeGroup: Component {
        DailiesMadeGroup { required model }
    }
    readonly property Component indexLane: Component {
        DailiesIndexLane {}
    }
    readonly property Component shotsRow: Component {
        DailiesShotsRow {
            required property var viewer
            film: viewer ? viewer.film : null
            takeID: viewer ? viewer.take.takeID : ""
            preview: viewer ? viewer.room.preview : ({})
            position: viewer ? viewer.take.position : 0
            onSeek: time => { if (viewer && !viewer.take.frozen) viewer.take.seek(time) }
        }
    }
}
