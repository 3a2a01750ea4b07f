import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// The brief over an open film: a copy of its title and brief, stored only
// when "Save brief" finds the required answers and the store takes it.
Column {
    id: sheet
    // Taken down and fading, it takes no key.
    property bool leaving: false
    objectName: "briefSheet"
    required property var film
    // The other rooms' parts of the brief, from the shell.
    property var panels: null
    width: parent ? parent.width : 720

    BriefFormModel { id: copy; objectName: "briefCopy"; sheet: true; film: sheet.film }

    Accessible.role: Accessible.Dialog
    Accessible.name: "The brief"

    // Its keys answer while it is the top sheet: a sheet over it (the
    // style's) holds the keyboard and its own Ctrl+Return, and two enabled
    // Shortcuts on one key leave both unrun.
    function holdsKeyboard(item) {
        if (!item) return true;
        for (let at = item; at; at = at.parent)
            if (at === sheet) return true;
        for (let at = sheet.parent; at; at = at.parent)
            if (at === item) return true;
        return false;
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !sheet.leaving && sheet.holdsKeyboard(sheet.Window.activeFocusItem)
        onActivated: copy.save()
    }

    SheetHeader {
        width: parent.width
        title: "The brief"
        subtitle: copy.subtitle
    }
    ScrollView {
        id: scroller
        width: parent.width
        height: Math.min(600, body.implicitHeight + 36)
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
        // Tab goes on from the form's last field to the sheet's buttons.
        readonly property bool tabThrough: true
        Item {
            width: scroller.availableWidth
            implicitHeight: body.implicitHeight + 36
            BriefForm {
                id: body
                form: copy
                panels: sheet.panels
                compact: true
                x: 22
                y: 14
                width: parent.width - 44
            }
        }
    }
    FocusInView { flickable: scroller.contentItem }
    SheetFooter {
        width: parent.width
        leading: [
            GateText {
                text: "Must-keeps are never cut, by anyone but you."
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        ]
        trailing: [
            GateButton {
                objectName: "cancel"
                kind: "normal"
                text: "Cancel"
                onClicked: copy.close()
            },
            GateButton {
                objectName: "saveBrief"
                kind: "steel"
                text: "Save brief"
                onClicked: copy.save()
            }
        ]
    }
}
