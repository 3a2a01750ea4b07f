import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// How the editor treats the director's notes by default: the latitude on
// three cards (reaching the open film's directing state too), then the rules
// before cutting and the conflict order. Every control writes at once.
SettingsPane {
    id: pane
    objectName: "editorPane"
    property var app: null
    // Drawn the same either way: the pane shows the stored preferences.
    property bool preview: false
    // The other rooms' rows, which the shell sets in place.
    property var panes: null
    property int revision: 0
    function stored(key) { return (revision, prefs.value(key)); }

    SettingsPreferences {
        id: prefs
        onChanged: pane.revision++
    }
    EditorPaneModel { id: editor }

    SettingsGroup {
        objectName: "freedomGroup"
        label: "How much freedom the editor has"
        note: "You can change this for a single turnover in the Turnover sheet."
        width: parent.width
        Item {
            objectName: "latitudeCards"
            width: parent.width
            height: cards.height + 12 + 14
            Accessible.role: Accessible.Grouping
            Accessible.name: "How much freedom the editor has"
            Row {
                id: cards
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 8
                // Every card as tall as the tallest.
                property real tallest: 0
                function measure() {
                    let most = 0;
                    for (let i = 0; i < cardRepeater.count; ++i) {
                        const c = cardRepeater.itemAt(i);
                        if (c) most = Math.max(most, c.faceHeight);
                    }
                    tallest = most;
                }
                height: tallest
                Repeater {
                    id: cardRepeater
                    model: editor.cards
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        readonly property bool selected: editor.latitude === modelData.value
                        readonly property real faceHeight: face.implicitHeight + 24
                        onFaceHeightChanged: cards.measure()
                        Component.onCompleted: cards.measure()
                        objectName: "latitudeCard-" + modelData.value
                        width: (cards.width - 16) / 3
                        height: cards.tallest
                        radius: 10
                        color: selected ? Gate.surface.hover : Gate.surface.raised
                        border.width: selected ? 1.5 : 1
                        border.color: Gate.over(selected ? Gate.text.primary : Gate.line.subtle, color)
                        activeFocusOnTab: true
                        function choose() { editor.choose(modelData.value, pane.app ? pane.app.film : null); }
                        Keys.onSpacePressed: choose()
                        Keys.onReturnPressed: choose()
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Accessible.description: modelData.description
                        Accessible.selectable: true
                        Accessible.selected: selected
                        Accessible.onPressAction: choose()
                        // The keyboard on a card shows as on the kit's buttons.
                        FocusRing {}
                        Column {
                            id: face
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 6
                            Accessible.ignored: true
                            Row {
                                spacing: 8
                                RadioDot {
                                    objectName: "latitudeDot"
                                    on: card.selected
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                // Web-style lines: 1.26 and 1.21 times their sizes.
                                GateText {
                                    objectName: "latitudeTitle"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: card.modelData.title
                                    font: Gate.uiFont(13, 600)
                                    leading: 13 * 0.26
                                    color: Gate.text.primary
                                }
                            }
                            GateText {
                                objectName: "latitudeDescription"
                                width: parent.width
                                text: card.modelData.description
                                wrapMode: Text.WordWrap
                                font: Gate.uiFont(11.5, 400)
                                leading: 11.5 * 0.21
                                color: Gate.text.tertiary
                            }
                        }
                        TapHandler { onTapped: { card.forceActiveFocus(); card.choose(); } }
                    }
                }
            }
        }
    }

    SettingsGroup {
        objectName: "beforeCuttingGroup"
        label: "Before cutting"
        note: "The editor reads the brief before every cut."
        width: parent.width
        SettingsRow {
            first: true
            label: "Wait for my OK before cutting"
            detail: "The editor reads back its plan for each note first. Off: it starts cutting right after, and you can still read it."
            GateSwitch {
                objectName: "waitForReadBackSwitch"
                on: pane.stored("waitForReadBack") === true
                onToggled: on => prefs.set("waitForReadBack", on)
            }
        }
        SettingsRow {
            label: "Cut Feeling notes two ways"
            detail: "You pick A or B on the sheet."
            GateSwitch {
                objectName: "cutFeelingTwoWaysSwitch"
                // Keeps its stored value while "Do what I wrote" holds it still.
                enabled: editor.twoWaysEnabled
                opacity: enabled ? 1 : 0.5
                on: pane.stored("cutFeelingTwoWays") === true
                onToggled: on => prefs.set("cutFeelingTwoWays", on)
            }
        }
        SettingsRow {
            label: "Ask before guessing"
            detail: "When a note could mean two things, the editor asks instead of choosing."
            GateSwitch {
                objectName: "askBeforeGuessingSwitch"
                on: pane.stored("askBeforeGuessing") === true
                onToggled: on => prefs.set("askBeforeGuessing", on)
            }
        }
        Loader {
            width: parent.width
            sourceComponent: pane.panes ? pane.panes.conflictOrderRow : null
        }
    }
}
