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

    // Each step's screen fades in on the settle as it takes the last one's place.
    Loader {
        id: stepLoader
        objectName: "onboardingStep"
        anchors.fill: parent
        focus: true
        sourceComponent: page.shows === "logging" ? loggingPage : page.shows === "drop" ? dropStep : briefStep
        MotionAnimation {
            id: stepFade
            motion: "settle"
            target: stepLoader
            property: "opacity"
            from: 0
            to: 1
        }
    }
    // The first screen is there at once.
    property string lastShown
    Component.onCompleted: lastShown = shows
    onShowsChanged: {
        if (lastShown !== "") {
            stepFade.refresh();
            stepFade.restart();
        }
        lastShown = shows;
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
