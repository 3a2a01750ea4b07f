import QtQuick

// The cut room's window shortcuts; each action tests its own condition. They
// work wherever the keyboard is in the window, and stand back only while a
// sheet, the command palette, the shortcuts list or a screening is over the
// room (the reply key also while a failed turnover's retry owns it).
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
        enabled: commands.replyOn && !commands.cut.covered
        onActivated: commands.cut.replyToAnswer()
    }
    Shortcut {
        objectName: "acceptAllShortcut"
        enabled: !commands.cut.covered
        sequence: "Ctrl+Shift+A"
        onActivated: commands.cut.askAcceptAll()
    }
    Shortcut {
        objectName: "revertShortcut"
        enabled: !commands.cut.covered
        sequence: "Ctrl+Backspace"
        onActivated: commands.cut.revertChange()
    }
    Shortcut {
        objectName: "lockSceneShortcut"
        enabled: !commands.cut.covered
        sequence: "Ctrl+L"
        onActivated: commands.cut.lockScene()
    }
}
