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
    // The window answers Escape itself for now (an open it can give up):
    // the footage step leaves the key to it.
    property bool windowTakesEscape: false
    readonly property string shows: steps.page

    OnboardingStepsView {
        id: steps
        film: page.film
    }

    // Each step's screen fades in on the settle as the last one fades out
    // where it stood, kept whole until it has gone; the first is there at
    // once.
    Item {
        id: leaving
        objectName: "onboardingStepLeaving"
        anchors.fill: parent
        visible: children.length > 0
        MotionAnimation {
            id: stepOut
            motion: "settle"
            target: leaving
            property: "opacity"
            from: 1
            to: 0
            // Stopped to start again, it ends too: only a screen faded out goes.
            onFinished: if (leaving.opacity === 0) page.letGo()
        }
    }
    FocusScope {
        id: stepLoader
        objectName: "onboardingStep"
        anchors.fill: parent
        focus: true
        // The screen shown, made as the step comes.
        property Item item: null
        MotionAnimation {
            id: stepFade
            motion: "settle"
            target: stepLoader
            property: "opacity"
            from: 0
            to: 1
        }
    }
    function screenFor(name) {
        return name === "logging" ? loggingPage : name === "drop" ? dropStep : briefStep;
    }
    function show(name) {
        stepLoader.item = page.screenFor(name).createObject(stepLoader, { focus: true });
    }
    // The screens gone out, let go once they have faded.
    function letGo() {
        const gone = leaving.children;
        for (let i = gone.length - 1; i >= 0; --i)
            gone[i].destroy();
    }
    // The step may be known before the page completes; then it is shown.
    Component.onCompleted: {
        lastShown = shows;
        if (!stepLoader.item) page.show(shows);
    }
    property string lastShown
    onShowsChanged: {
        if (shows === lastShown) return;
        // The step known for the first time takes the place at once.
        const first = lastShown === "";
        lastShown = shows;
        // A screen still fading out from the step before goes at once.
        stepOut.stop();
        page.letGo();
        const old = stepLoader.item;
        stepLoader.item = null;
        if (old && first) {
            old.destroy();
        } else if (old) {
            old.focus = false;
            old.parent = leaving;
        }
        page.show(shows);
        if (first) return;
        stepOut.refresh();
        stepFade.refresh();
        leaving.opacity = 1;
        stepOut.restart();
        stepFade.restart();
    }
    Component {
        id: briefStep
        OnboardingBriefStep { anchors.fill: parent; film: page.film; panels: page.panels }
    }
    Component {
        id: dropStep
        OnboardingFootageDrop { anchors.fill: parent; film: page.film; windowTakesEscape: page.windowTakesEscape }
    }
    Component {
        id: loggingPage
        OnboardingLoggingView { anchors.fill: parent; film: page.film }
    }
}
