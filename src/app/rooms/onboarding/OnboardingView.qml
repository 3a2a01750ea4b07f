import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// A new film's page in place of its rooms: the brief step, the footage and
// script drop step, or the logging page once footage comes in.
Item {
    id: page
    objectName: "onboardingPage"
    required property var film
    // The other rooms' parts of the brief, from the shell.
    property var panels: null
    readonly property string shows: steps.page

    OnboardingStepsView {
        id: steps
        film: page.film
    }

    Loader {
        anchors.fill: parent
        focus: true
        opacity: status === Loader.Ready ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: Gate.reducesMotion() ? 0 : 200 }
        }
        sourceComponent: page.shows === "logging" ? loggingPage : page.shows === "drop" ? dropStep : briefStep
    }
    Component {
        id: briefStep
        OnboardingBriefStep { film: page.film; panels: page.panels }
    }
    Component {
        id: dropStep
        OnboardingFootageDrop { film: page.film }
    }
    Component {
        id: loggingPage
        OnboardingLoggingView { film: page.film }
    }
}
