// Form1's pointer and key handlers: dragging, the popup menu, tray clicks
// and the size buttons.
#include "app/Form1.h"

#include "clock/ClockLabel.h"
#include "menu/FrmMenus.h"
#include "platform/windowmanager/Desktop.h"
#include "platform/ports/Pointer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <utility>


namespace {

// The popup of a right click on the tray icon opens this far above the pointer.
constexpr int kTrayPopupRaisePx = 128;

int pressedButton(const QMouseEvent *event)
{
    return ButtonState::fromQt(event->button());
}

int heldButtons(const QMouseEvent *event)
{
    return ButtonState::fromQt(event->buttons());
}

} // namespace

QPoint Form1::pointerPosition() const
{
    return m_eventPointer ? *m_eventPointer : m_pointer.position();
}

void Form1::handleMouse(QMouseEvent *event, void (Form1::*handler)(int), int button)
{
    // A press anchors where it happened: by the time it is handled the pointer
    // may be further on, and the drag would lose that distance. Moves read the
    // live position, since Qt also sends moves of its own with an older one
    // when the window moves under the pointer.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press)
        m_eventPointer = event->globalPosition().toPoint();
    (this->*handler)(button);
    m_eventPointer.reset();
}

void Form1::Form_MouseDown(int button)
{
    m_drag.anchorAt(pointerPosition());
    m_dragStart = DragStart{m_left, m_top, m_position, m_shownElsewhere, Desktop::windowPosition(this)};
    // A click gives the clock the keyboard, for the keys of its popup menu.
    activateWindow();
    if (button & ButtonState::kRight) {
        if (m_menus)
            m_menus->popup(pointerPosition());
    } else if (button & ButtonState::kLeft) {
        Desktop::startCompositorMove(this);
    }
}

void Form1::Label1_MouseDown(int button)
{
    Form_MouseDown(button);
}

void Form1::Label2_MouseDown(int button)
{
    Form_MouseDown(button);
}

void Form1::Form_MouseMove(int button)
{
    // Where the compositor moves the window, the clock has no say in where.
    if (button != ButtonState::kLeft || Desktop::compositorMoves())
        return;
    const QPoint delta = m_drag.step(pointerPosition());
    keepShownPosition();
    setTopTwips(m_top + Twips::fromPixels(delta.y()));
    setLeftTwips(m_left + Twips::fromPixels(delta.x()));
}

void Form1::Label1_MouseMove(int button)
{
    Form_MouseMove(button);
}

void Form1::Label2_MouseMove(int button)
{
    Form_MouseMove(button);
}

void Form1::Form_TrayMessage(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: // the left press
        // A shown clock in the topmost group stays as it is; a minimised one
        // comes back.
        if (topmostChecked()) {
            if (Desktop::isMinimised(this))
                Desktop::raiseAndActivate(this);
            return;
        }
        requestGeometry();
        // Through the topmost group and back, then raised: in front of every
        // ordinary window and an ordinary window again.
        Desktop::setStaysOnTop(this, true);
        Desktop::setStaysOnTop(this, false);
        Desktop::raiseAndActivate(this);
        break;
    case QSystemTrayIcon::Context: { // the right press
        const QPoint pos = pointerPosition();
        if (m_menus)
            m_menus->popup(QPoint(pos.x(), pos.y() - kTrayPopupRaisePx));
        break;
    }
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void Form1::keepPlaceOfUnmovedDrag()
{
    if (!m_dragStart)
        return;
    const DragStart start = *std::exchange(m_dragStart, std::nullopt);
    if (!start.shown || m_position == start.position || Desktop::windowPosition(this) != start.shown)
        return;
    m_left = start.left;
    m_top = start.top;
    m_position = start.position;
    m_shownElsewhere = start.shownElsewhere;
    requestGeometry();
}

void Form1::Form_MouseUp(int /*button*/)
{
    keepPlaceOfUnmovedDrag();
    SaveSettings();
}

void Form1::Label1_MouseUp(int button)
{
    Form_MouseUp(button);
}

void Form1::Label2_MouseUp(int button)
{
    Form_MouseUp(button);
}

void Form1::Picture1_Click()
{
    ApplySizePreset(SizePreset::Big);
}

void Form1::Picture2_Click()
{
    ApplySizePreset(SizePreset::Small);
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    // The keyboard's ways to a context menu open the popup at the window's
    // top-left corner; Esc closes it, as for every menu.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_menus)
        m_menus->popup(mapToGlobal(QPoint(0, 0)));
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    handleMouse(event, &Form1::Form_MouseDown, pressedButton(event));
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    handleMouse(event, &Form1::Form_MouseMove, heldButtons(event));
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouse(event, &Form1::Form_MouseUp, pressedButton(event));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_mapped && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        firstMapped();
    const bool isLabel1 = watched == m_face.label1();
    if (!isLabel1 && watched != m_face.label2())
        return QWidget::eventFilter(watched, event);
    // Only mouse events are cast: the labels also get font and paint events.
    const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        handleMouse(mouse(), isLabel1 ? &Form1::Label1_MouseDown : &Form1::Label2_MouseDown, pressedButton(mouse()));
        return true;
    case QEvent::MouseMove:
        handleMouse(mouse(), isLabel1 ? &Form1::Label1_MouseMove : &Form1::Label2_MouseMove, heldButtons(mouse()));
        return true;
    case QEvent::MouseButtonRelease:
        handleMouse(mouse(), isLabel1 ? &Form1::Label1_MouseUp : &Form1::Label2_MouseUp, pressedButton(mouse()));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
