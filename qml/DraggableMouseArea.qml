import QtQuick 2.12
import QtQuick.Window 2.12

// Moves the frameless window it lies in. The grab point stays under the
// pointer; the window moves at most once per timer interval.
MouseArea {
    property real cursorX: 0.0
    property real cursorY: 0.0
    property bool processPositionChange: false

    function windowed() {
        return Window.window.visibility === Window.Windowed
    }

    function moveWindowBy(dx, dy) {
        Window.window.x = Window.window.x + dx
        Window.window.y = Window.window.y + dy
    }

    acceptedButtons: Qt.LeftButton
    propagateComposedEvents: false

    Timer {
        id: positionHandleTimer
        interval: 40
        repeat: false
        running: false
        onTriggered: processPositionChange = true
    }

    onPressed: {
        cursorX = mouse.x
        cursorY = mouse.y
        positionHandleTimer.start()
    }

    onPositionChanged: {
        if (!processPositionChange)
            return
        if (windowed()) {
            moveWindowBy(mouse.x - cursorX, mouse.y - cursorY)
        } else {
            var oldWidth = Window.window.width
            var oldHeight = Window.window.height
            Window.window.showNormal()
            cursorX = mouse.x * Window.window.width / oldWidth
            cursorY = mouse.y * Window.window.height / oldHeight
        }
        mouse.accepted = true
        processPositionChange = false
        positionHandleTimer.start()
    }

    onReleased: {
        processPositionChange = false
        if (windowed()) {
            moveWindowBy(mouse.x - cursorX, mouse.y - cursorY)
            mouse.accepted = true
        }
    }
}
