// Form1's pointer handlers: dragging, the popup menu, tray clicks and the
// size buttons.
#include "app/Form1.h"

#include "clock/ClockLabel.h"
#include "menu/FrmMenus.h"
#include "platform/Desktop.h"
#include "platform/Pointer.h"

#include <QMouseEvent>

#include <cmath>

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

void Form1::press()
{
    m_drag.anchorAt(m_services.pointer.position());
}

void Form1::openPopup(QPoint topLeft)
{
    if (m_menus)
        m_menus->popup(topLeft);
}

void Form1::Form_MouseDown(int button)
{
    press();
    if (button & ButtonState::kRight)
        openPopup(m_services.pointer.position());
}

void Form1::Label1_MouseDown(int button)
{
    Form_MouseDown(button);
}

void Form1::Label2_MouseDown(int button)
{
    Form_MouseDown(button);
}

void Form1::dragStep(int button)
{
    if (button != ButtonState::kLeft)
        return;
    const QPoint delta = m_drag.step(m_services.pointer.position());
    setTop(m_top + delta.y() * double(kTwipsPerPixel));
    setLeft(m_left + delta.x() * double(kTwipsPerPixel));
}

void Form1::Form_MouseMove(int button)
{
    dragStep(button);
}

void Form1::Label1_MouseMove(int button)
{
    dragStep(button);
}

void Form1::Label2_MouseMove(int button)
{
    dragStep(button);
}

void Form1::Form_TrayMessage(int code)
{
    if (code == TrayIcon::kLeftDown) {
        if (topmostChecked())
            return;
        const auto px = [](double twips) { return static_cast<int>(std::lround(twips)) / kTwipsPerPixel; };
        setGeometry(px(m_left), px(m_top), px(m_width), px(m_height));
        // In front of every ordinary window, then an ordinary window again.
        Desktop::setStaysOnTop(this, true);
        Desktop::raiseAndActivate(this);
        Desktop::setStaysOnTop(this, false);
    } else if (code == TrayIcon::kRightDown) {
        const QPoint pos = m_services.pointer.position();
        openPopup(QPoint(pos.x(), pos.y() - kTrayPopupRaisePx));
    }
}

void Form1::Form_MouseUp(int /*button*/)
{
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

void Form1::mousePressEvent(QMouseEvent *event)
{
    Form_MouseDown(pressedButton(event));
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove(heldButtons(event));
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    Form_MouseUp(pressedButton(event));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    const bool isLabel1 = watched == m_face.Label1;
    if (!isLabel1 && watched != m_face.Label2)
        return QWidget::eventFilter(watched, event);
    const auto button = [event] { return pressedButton(static_cast<QMouseEvent *>(event)); };
    const auto held = [event] { return heldButtons(static_cast<QMouseEvent *>(event)); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        isLabel1 ? Label1_MouseDown(button()) : Label2_MouseDown(button());
        return true;
    case QEvent::MouseMove:
        isLabel1 ? Label1_MouseMove(held()) : Label2_MouseMove(held());
        return true;
    case QEvent::MouseButtonRelease:
        isLabel1 ? Label1_MouseUp(button()) : Label2_MouseUp(button());
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
