import QtQuick

// The cut room's window shortcuts; each action tests its own condition, so
// none is disabled but the reply key while a failed turnover's retry owns
// it. They work wherever the keyboard is in the window.
Item {
    id: commands
    objectName: "cutKeyCommands"
    required property var cut
    property bool replyOn: true
    width: 0
    height: 0
    opacity: 0
    Accessible.ignored: true

    Shortcut {
        objectName: "replyToAnswerShortcut"
        sequence: "Ctrl+R"
        enabled: commands.replyOn
        onActivated: commands.cut.replyToAnswer()
    }
    Shortcut {
        objectName: "acceptAllShortcut"
        sequence: "Ctrl+Shift+A"
        onActivated: commands.cut.askAcceptAll()
    }
    Shortcut {
        objectName: "revertShortcut"
        sequence: "Ctrl+Backspace"
        onActivated: commands.cut.revertChange()
    }
    Shortcut {
        objectName: "lockSceneShortcut"
        sequence: "Ctrl+L"
        onActivated: commands.cut.lockScene()
    }
}
