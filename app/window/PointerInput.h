#pragma once

#include "app/window/WindowDrag.h"
#include "app/window/WindowPlacement.h"

#include <QPoint>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

class Pointer;
class QMouseEvent;
class QWidget;

// What the pointer does to the clock window and through its tray icon: a
// left drag on the face moves the window, a right press opens the popup, a
// release ends the drag and saves, a tray click brings the window forward.
class PointerInput {
public:
    // What a press or a release asks of the window beyond its place.
    struct Actions {
        std::function<void(QPoint)> openPopup; // the popup menu at a point on the screen
        std::function<void()> saveSettings;    // the settings' snapshot
    };

    PointerInput(QWidget &window, WindowPlacement &placement, Pointer &pointer, Actions actions);

    // Runs handler with the event's button bits (ButtonState): the pressed
    // or released button, or the buttons held during a move.
    void deliver(const QMouseEvent *event, const std::function<void(int)> &handler);

    // Anchors a drag; the right button opens the popup.
    void press(int button);
    // With the left button held, the window moves by the pointer's step.
    void move(int button);
    // Ends a drag and saves the settings.
    void release();
    // A click on the tray icon; topmost is the always-on-top state.
    void trayClicked(QSystemTrayIcon::ActivationReason reason, bool topmost);

private:
    // The place at the press, as the program and as the window system have it.
    struct DragStart {
        WindowPlacement::Place place;
        std::optional<QPoint> shown;
    };

    // The pointer where the press being handled happened, else the live position.
    [[nodiscard]] QPoint pointerPosition() const;
    // A drag the window manager carried out none of (sway moves no X
    // window) leaves the place as it was before the drag.
    void restorePlaceIfWindowStayed();

    QWidget &m_window;
    WindowPlacement &m_placement;
    Pointer &m_pointer;
    Actions m_actions;
    WindowDrag m_drag;
    std::optional<DragStart> m_dragStart;
    std::optional<QPoint> m_eventPointer;
};
