import QtQuick
import Korvessan
import Korvessan.Kit

// Toast cards offered 600 and 200 points, and every arrangement of buttons:
// none named, an action without its callback, a second without its callback,
// both; the editor's gem, glass, and a title that wraps.
Rectangle {
    color: Gate.surface.canvas

    Column {
        x: 24
        y: 24
        spacing: 18

        Item {
            width: 600
            height: wide.height
            ToastView {
                id: wide
                objectName: "toast-600"
                title: "Keep watching. Write it after."
            }
        }
        Item {
            width: 200
            height: narrow.height
            ToastView {
                id: narrow
                objectName: "toast-200"
                title: "Note kept"
                detail: "At 1:04"
            }
        }
        Row {
            spacing: 18
            Column {
                spacing: 18
                Item {
                    width: 400
                    height: 56
                    ToastView {
                        objectName: "toast-action-unbound"
                        title: "Cut delivered"
                        actionTitle: "Watch"
                    }
                }
                Item {
                    width: 400
                    height: 56
                    ToastView {
                        objectName: "toast-second-unbound"
                        title: "Scene locked"
                        secondTitle: "Undo"
                        actionTitle: "Open"
                        hasAction: true
                    }
                }
                Item {
                    width: 400
                    height: 56
                    ToastView {
                        objectName: "toast-both"
                        title: "Three notes sent"
                        detail: "The editor will answer them"
                        editor: true
                        secondTitle: "Undo"
                        hasSecond: true
                        actionTitle: "Show"
                        hasAction: true
                    }
                }
            }
            Column {
                spacing: 18
                Rectangle {
                    width: 440
                    height: 80
                    color: "#3a3f4a"
                    ToastView {
                        objectName: "toast-glass"
                        y: 8
                        title: "Marked at 0:42"
                        glass: true
                    }
                }
                Item {
                    width: 440
                    height: 80
                    ToastView {
                        objectName: "toast-long"
                        title: "The editor could not reach the footage folder, so the assembly waits until it is back"
                        editor: true
                    }
                }
            }
        }
    }
}
