#include "app/Form1.h"

#include "clock/ClockLabel.h"
#include "clock/ColorValue.h"
#include "clock/PictureBox.h"
#include "menu/FrmMenus.h"
#include "platform/Accessibility.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "platform/OwnImage.h"
#include "platform/SingleInstance.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Control geometry is designed in twips within the client area, which
// starts inside the one-pixel border.
QRect controlRect(int x, int y, int width, int height)
{
    const auto px = [](int twips) { return static_cast<int>(std::lround(twips / 15.0)); };
    return {px(x) + Form1::kBorderPx, px(y) + Form1::kBorderPx, px(width), px(height)};
}

const LabelFont kDesignedLabelFont{u"ＭＳ Ｐゴシック"_s, 11.25, true, false};

} // namespace

Form1::Form1(Services services, QWidget *parent)
    // Not Qt::Tool: Qt restacks a tool window before its first map, which
    // weston's XWayland takes for a window that asks for no place. The
    // platform code gives it the utility type instead.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_services(std::move(services)),
      m_face(this, m_services.clock, m_services.sound, m_services.module),
      m_pictures(m_services.mediaHelper)
{
    // Marked before anything asks screen readers' questions of the window.
    Accessibility::setWindowRole(this, QAccessible::Window);
    setAccessibleName(u"ピコラ"_s);
    setObjectName(u"Form1"_s);
    setWindowTitle(QString());
    setWindowIcon(QIcon(QPixmap::fromImage(OwnImage::png(u":/icons/pikora.png"_s))));
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildControls();
    setBackColor(kDesignedBackColor);
    resize(twipsToPixels(m_width), twipsToPixels(m_height));
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    ClockLabel *label1 = m_face.Label1;
    label1->setGeometry(controlRect(195, 90, 2055, 510));
    label1->setBackColor(0x00000000);
    label1->setForeColor(0x00FF00FF);
    label1->setLabelFont(kDesignedLabelFont);
    label1->installEventFilter(this);

    ClockLabel *label2 = m_face.Label2;
    label2->setGeometry(controlRect(2235, 90, 495, 510));
    label2->setBackColor(0x00000000);
    label2->setForeColor(0x00FFFFFF);
    label2->setLabelFont(kDesignedLabelFont);
    label2->installEventFilter(this);

    m_face.Command1->setGeometry(controlRect(53, 230, 142, 250));

    m_picture1 = new PictureBox(OwnImage::png(u":/icons/big.png"_s), this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setGeometry(controlRect(53, 480, 130, 130));
    m_picture1->setToolTip(u"大"_s);
    m_picture1->setAccessibleName(u"大"_s);
    connect(m_picture1, &PictureBox::clicked, this, &Form1::Picture1_Click);

    m_picture2 = new PictureBox(OwnImage::png(u":/icons/small.png"_s), this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->setGeometry(controlRect(53, 90, 130, 130));
    m_picture2->setToolTip(u"小"_s);
    m_picture2->setAccessibleName(u"小"_s);
    connect(m_picture2, &PictureBox::clicked, this, &Form1::Picture2_Click);

    // Never seen, clicked by the exit command: a window of its own that is
    // never shown, so that no screen reader lists it among the clock's controls.
    m_command2 = std::make_unique<QPushButton>(u"Command2"_s);
    m_command2->setObjectName(u"Command2"_s);
    m_command2->setFocusPolicy(Qt::NoFocus);
    connect(m_command2.get(), &QPushButton::clicked, this, &Form1::Command2_Click);
}

bool Form1::Form_Load()
{
    QDir::setCurrent(m_services.programFolder);
    if (!m_services.instance.tryAcquire()) {
        MessageBox::show(nullptr, u"既にピコラは起動しています！"_s, MessageBox::Icon::Exclamation | MessageBox::DefaultButton::Second, u"確認"_s);
        return false;
    }
    m_menus = std::make_unique<FrmMenus>(*this, MenuServices{m_services.module, m_services.store,
                                                             m_services.sound, m_services.volumes,
                                                             m_services.programFolder});
    connect(&m_tray, &TrayIcon::mouseEvent, this, [this](TrayIcon::Message code, QPoint) { Form_TrayMessage(code); });
    m_face.DisplayMode = 0;
    LoadSettings(*this, m_services.store, m_services.module, m_services.programFolder);
    m_face.start();
    // The tray icon comes first thing in the event loop, before any input
    // can reach the program: its bus and tray host look-ups then run while
    // the window manager maps the window. The menu exists before it, so a
    // tray host that shows the icon's menu itself is given it with the icon.
    QMetaObject::invokeMethod(
        this, [this] { m_tray.add(windowIcon(), u"ピコラ"_s, m_menus->popupMenu()); }, Qt::QueuedConnection);
    return true;
}

void Form1::Command2_Click()
{
    m_tray.remove();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A close request from outside ends the program at once.
    event->ignore();
    QCoreApplication::exit(0);
}

// ---- geometry -------------------------------------------------------------

void Form1::setLeft(double twips)
{
    m_left = twips;
    m_position.setX(twipsToPixels(m_left));
    requestGeometry();
}

void Form1::setTop(double twips)
{
    m_top = twips;
    m_position.setY(twipsToPixels(m_top));
    requestGeometry();
}

void Form1::setWidth(double twips)
{
    m_width = twips;
    requestGeometry();
}

void Form1::setHeight(double twips)
{
    m_height = twips;
    requestGeometry();
}

void Form1::keepShownPosition()
{
    if (!m_shownElsewhere)
        return;
    m_left = m_position.x() * double(kTwipsPerPixel);
    m_top = m_position.y() * double(kTwipsPerPixel);
    m_shownElsewhere = false;
}

void Form1::requestGeometry()
{
    const QSize size(twipsToPixels(m_width), twipsToPixels(m_height));
    // Minimum = maximum: the window manager offers no resize and a maximise
    // leaves the size. The bounds open just enough for the new size first,
    // since Qt resizes a window on its own to meet a new bound.
    setMinimumSize(minimumSize().boundedTo(size));
    setMaximumSize(maximumSize().expandedTo(size));
    // The position goes with every size change: a resize alone would take
    // Qt's last known position, which may be a stale report.
    m_moves.requested(m_position);
    // Qt reports the new geometry to the window at once, before the window
    // manager has seen the request: that is no report of where it is.
    m_requesting = true;
    setGeometry(QRect(m_position, size));
    m_requesting = false;
    setMinimumSize(size);
    setMaximumSize(size);
}

void Form1::moveEvent(QMoveEvent *event)
{
    if (!m_requesting && m_moves.isWindowManagerMove(event->pos())) {
        m_position = event->pos();
        m_left = m_position.x() * double(kTwipsPerPixel);
        m_top = m_position.y() * double(kTwipsPerPixel);
        m_shownElsewhere = false;
    }
    QWidget::moveEvent(event);
}

void Form1::changeEvent(QEvent *event)
{
    // A maximise or full-screen state the window manager set anyway is
    // taken back; the size hints keep the size.
    if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    QWidget::changeEvent(event);
}

QRect Form1::desktopRect() const
{
    return Desktop::desktopRect();
}

QList<QRect> Form1::screenRects() const
{
    return Desktop::screenRects();
}

void Form1::place(const QRect &pixels, QPoint shownAt, bool topmost)
{
    m_left = pixels.x() * double(kTwipsPerPixel);
    m_top = pixels.y() * double(kTwipsPerPixel);
    m_width = pixels.width() * double(kTwipsPerPixel);
    m_height = pixels.height() * double(kTwipsPerPixel);
    m_position = shownAt;
    m_shownElsewhere = shownAt != pixels.topLeft();
    // Before the native window exists, so that it is made at this place.
    requestGeometry();
    winId();
    if (!m_nativeReady) {
        Desktop::prepareDesktopClock(this);
        m_nativeReady = true;
    }
    // No request to move it goes before the first map: weston's XWayland
    // takes any configure request then for a window that asks for no place.
    show();
    // Set on the shown window: before the first show Qt would replace the
    // window's states, the taskbar hint among them, with its own.
    Desktop::setStaysOnTop(this, topmost);
}

void Form1::setTopmost(bool topmost)
{
    Desktop::setStaysOnTop(this, topmost);
    Desktop::raiseAndActivate(this);
}

void Form1::ApplySizePreset(SizePreset preset)
{
    ::ApplySizePreset(preset, *this, m_services.store);
}

bool Form1::SaveSettings()
{
    return ::SaveSettings(*this, m_services.store).ok();
}

// ---- face -----------------------------------------------------------------

ClockLabel *Form1::label(LabelId id) const
{
    return id == LabelId::Time ? m_face.Label1 : m_face.Label2;
}

void Form1::setBackColor(quint32 color)
{
    m_backColor = color;
    m_back = ColorValue::toQColor(color);
    update();
}

quint32 Form1::labelBackColor(LabelId id) const
{
    return label(id)->backColor();
}

void Form1::setLabelBackColor(LabelId id, quint32 color)
{
    label(id)->setBackColor(color);
}

quint32 Form1::labelForeColor(LabelId id) const
{
    return label(id)->foreColor();
}

void Form1::setLabelForeColor(LabelId id, quint32 color)
{
    label(id)->setForeColor(color);
}

LabelFont Form1::labelFont(LabelId id) const
{
    return label(id)->labelFont();
}

void Form1::setLabelFont(LabelId id, const LabelFont &font)
{
    label(id)->setLabelFont(font);
}

void Form1::setLabelBackStyle(LabelId id, int style)
{
    label(id)->setBackStyle(style);
}

void Form1::setLabelBorderStyle(LabelId id, int style)
{
    label(id)->setBorderStyle(style);
}

bool Form1::topmostChecked() const
{
    return m_menus && m_menus->Temae()->isChecked();
}

void Form1::setTopmostChecked(bool checked)
{
    if (m_menus)
        m_menus->Temae()->setChecked(checked);
}

void Form1::setPicture(const QString &path)
{
    // The picture shown stays until the new one is known, or known to fail.
    const auto show = [this](const std::optional<QImage> &image) {
        m_picture = image ? QPixmap::fromImage(*image) : QPixmap();
        update();
    };
    if (path.isEmpty()) {
        m_pictures.cancel();
        show(std::nullopt);
        return;
    }
    m_pictures.decode(path, show);
}

void Form1::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect client = rect().adjusted(kBorderPx, kBorderPx, -kBorderPx, -kBorderPx);
    painter.fillRect(event->rect(), m_back);
    if (!m_picture.isNull()) {
        painter.setClipRect(client);
        painter.drawPixmap(client.topLeft(), m_picture);
        painter.setClipping(false);
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
