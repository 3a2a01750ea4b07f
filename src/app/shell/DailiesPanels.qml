import QtQuick
import Korvessan

// The other rooms' views the dailies room shows, for its `panels`: the
// editor's question card over the main area, the index's search, lane and
// shots row, and the made group in the sidebar. Each is made in a loader that
// offers what it shows.
QtObject {
    readonly property Component questionCard: Component {
        QuestionCard {
            questions: parent ? parent.questions : null
            card: parent ? parent.card : null
            primary: false
            steel: false
        }
    }
    readonly property Component searchView: Component {
        DailiesSearchView {
            film: parent ? parent.film : null
            preview: parent ? parent.preview : ({})
            takeMenu: Component {
                DailiesTakeMenu {
                    property string shotID
                    film: parent ? parent.film : null
                    onPlay: parent.search.open(shotID)
                }
            }
        }
    }
    readonly property Component madeGroup: Component {
        DailiesMadeGroup { model: parent ? parent.film : null }
    }
    readonly property Component indexLane: Component {
        DailiesIndexLane { shots: parent ? parent.shots : null }
    }
    readonly property Component shotsRow: Component {
        DailiesShotsRow {
            readonly property var viewer: parent ? parent.viewer : null
            film: viewer ? viewer.film : null
            takeID: viewer ? viewer.take.takeID : ""
            preview: viewer ? viewer.room.preview : ({})
            position: viewer ? viewer.take.position : 0
            onSeek: time => { if (viewer && !viewer.take.frozen) viewer.take.seek(time) }
        }
    }
}
