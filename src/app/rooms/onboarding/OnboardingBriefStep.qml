import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// A new film's first page: the brief form, 640 wide, beside the aside on how
// the editor uses it. What is typed goes straight into the film's onboarding
// draft; the window's "Continue" stores it.
Rectangle {
    id: step
    objectName: "onboardingBriefStep"
    required property var film
    // The other rooms' parts of the brief, from the shell.
    property var panels: null
    color: Gate.surface.ground

    BriefFormModel { id: draft; objectName: "briefDraft"; film: step.film }

    FocusInView { flickable: scroller.contentItem }
    ScrollView {
        id: scroller
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: aside.left
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // Stops at its ends, as the kit's scroll view does: Qt's overshoots them.
        Binding { target: scroller.contentItem; property: "boundsBehavior"; value: Flickable.StopAtBounds }
        // The desktop's indicator, where the plain scroll bar stood.
        ScrollBar.vertical: KitScrollIndicator {
            parent: scroller
            x: scroller.mirrored ? 0 : scroller.width - width
            y: scroller.topPadding
            height: scroller.availableHeight
        }
        Item {
            width: scroller.availableWidth
            implicitHeight: form.implicitHeight + 80
            BriefForm {
                id: form
                form: draft
                panels: step.panels
                compact: false
                width: 640
                x: Math.max(0, (parent.width - width) / 2)
                y: 40
            }
        }
    }
    BriefAside {
        id: aside
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 380
    }
}
