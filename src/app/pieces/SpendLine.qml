import QtQuick
import Korvessan
import Korvessan.Kit

// What a spend question would cost, and where it leaves the turnover against
// its limit: {runs, spoken} from the question card.
RunsText {
    id: line
    objectName: "spendLine"
    required property var spend
    // The words lead in a quieter tone than the amounts they frame.
    readonly property var tones: [Gate.text.secondary, Gate.text.primary, Gate.text.secondary, Gate.text.tertiary,
        Gate.text.secondary, Gate.text.tertiary, Gate.text.secondary, Gate.text.tertiary]
    font: Gate.uiFont(12.5, 400)
    runs: (spend.runs || []).map((run, i) => ({
        text: run.text,
        color: tones[i] || Gate.text.tertiary,
        font: run.money ? Gate.uiFont(12, 500, true) : Gate.uiFont(12.5, 400)
    }))
    // A web-style line: 3.875 between lines, half of it above the first and
    // below the last.
    leading: 3.875
    Accessible.name: spend.spoken || ""
}
