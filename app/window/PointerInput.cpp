#include "app/window/PointerInput.h"

#include "platform/windowmanager/Desktop.h"
#include "platform/ports/Pointer.h"

#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace {

// The popup of a right click on the tray icon opens this far above the pointer.
constexpr int kTrayPopupRaisePx = 128;

} // namespace

PointerInput::PointerInput(QWidget &window, WindowPlacement &placement, Pointer &pointer, Actions actions)
    : m_window(window), m_placement(placement), m_pointer(pointer), m_actions(std::move(actions))
{
}

QPoint PointerInput::pointerPosition() const
{
    return m_eventPointer ? *m_eventPointer : m_pointer.position();
}

void PointerInput::deliver(const QMouseEvent *event, const std::function<void(int)> &handler)
{
    // A press anchors where it happened: by the time it is handled the pointer
    // may be further on, and the drag would lose that distance. Moves read the
    // live position, since Qt also sends moves of its own with an older one
    // when the window moves under the pointer.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press)
        m_eventPointer = event->globalPosition().toPoint();
    handler(ButtonState::fromQt(event->type() == QEvent::MouseMove ? event->buttons() : event->button()));
    m_eventPointer.reset();
}

void PointerInput::press(int button)
{
    m_drag.anchorAt(pointerPosition());
    m_dragStart = DragStart{m_placement.kept(), Desktop::windowPosition(&m_window)};
    // A click gives the clock the keyboard, for the keys of its popup menu.
    m_window.activateWindow();
    if (button & ButtonState::kRight)
        m_actions.openPopup(pointerPosition());
    else if (button & ButtonState::kLeft)
        Desktop::startCompositorMove(&m_window);
}

void PointerInput::move(int button)
{
    // Where the compositor moves the window, the clock has no say in where.
    if (button != ButtonState::kLeft || Desktop::compositorMoves())
        return;
    m_placement.moveBy(m_drag.step(pointerPosition()));
}

void PointerInput::release()
{
    restorePlaceIfWindowStayed();
    m_actions.saveSettings();
}

void PointerInput::restorePlaceIfWindowStayed()
{
    if (!m_dragStart)
        return;
    const DragStart start = *std::exchange(m_dragStart, std::nullopt);
    if (!start.shown || m_placement.kept().position == start.place.position ||
        Desktop::windowPosition(&m_window) != start.shown)
        return;
    m_placement.restore(start.place);
}

void PointerInput::trayClicked(QSystemTrayIcon::ActivationReason reason, bool topmost)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: // the left press
        // A shown clock in the topmost group stays as it is; a minimised one
        // comes back.
        if (topmost) {
            if (Desktop::isMinimised(&m_window))
                Desktop::raiseAndActivate(&m_window);
            return;
        }
        m_placement.requestGeometry();
        // Through the topmost group and back, then raised: in front of every
        // ordinary window and an ordinary window again.
        Desktop::setStaysOnTop(&m_window, true);
        Desktop::setStaysOnTop(&m_window, false);
        Desktop::raiseAndActivate(&m_window);
        break;
    case QSystemTrayIcon::Context: { // the right press
        const QPoint pos = pointerPosition();
        m_actions.openPopup(QPoint(pos.x(), pos.y() - kTrayPopupRaisePx));
        break;
    }
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
