#include "app/Form1.h"

#include "clock/ClockLabel.h"
#include "clock/SizeButton.h"
#include "menu/FrmMenus.h"
#include "platform/ui/Accessibility.h"
#include "platform/windowmanager/Desktop.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ResourcePng.h"
#include "platform/instance/SingleInstance.h"
#include "settings/Module1.h"
#include "settings/ScreenFit.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Control geometry is designed in twips within the client area, which
// starts inside the one-pixel border.
QRect controlRect(TwipsRect place)
{
    return place.toPixelsRounded().translated(Form1::kBorderPx, Form1::kBorderPx);
}

// A size button of the face at its designed place, its caption the tool tip
// and the name screen readers give.
SizeButton *makeSizeButton(QWidget *form, const QString &name, const QString &imagePath, TwipsRect place,
                           const QString &caption)
{
    auto *button = new SizeButton(ResourcePng::read(imagePath), form);
    button->setObjectName(name);
    button->setGeometry(controlRect(place));
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    return button;
}

} // namespace

Form1::Form1(MenuServices menus, Clock &clock, Pointer &pointer, SingleInstance &instance, const QString &mediaHelper,
             QWidget *parent)
    // Not Qt::Tool: Qt restacks a tool window before its first map, which
    // weston's XWayland takes for a window that asks for no place. The
    // platform code gives it the utility type instead.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_instance(instance), m_menuServices(std::move(menus)),
      m_face(this, clock, m_menuServices.sound, m_menuServices.module, QPoint(kBorderPx, kBorderPx)),
      m_placement(*this, kDesignedWidth, kDesignedHeight, [this] { SaveSettings(); }),
      m_pointerInput(*this, m_placement, pointer,
                     {.openPopup = [this](QPoint at) { openPopup(at); }, .saveSettings = [this] { SaveSettings(); }}),
      m_pictures(mediaHelper, m_menuServices.programFolder)
{
    // Marked before anything asks screen readers' questions of the window.
    Accessibility::setWindowRole(this, QAccessible::Window);
    setAccessibleName(u"ピコラ"_s);
    setObjectName(u"Form1"_s);
    setWindowTitle(QString());
    setWindowIcon(QIcon(QPixmap::fromImage(ResourcePng::read(u":/icons/pikora.png"_s))));
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildControls();
    setBackColor(kDesignedBackColor);
    resize(kDesignedWidth.toPixelsTruncated(), kDesignedHeight.toPixelsTruncated());
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    // The labels' mouse events are the window's.
    m_face.label1()->installEventFilter(this);
    m_face.label2()->installEventFilter(this);

    m_picture1 = makeSizeButton(this, u"Picture1"_s, u":/icons/big.png"_s, TwipsRect(53, 480, 130, 130), u"大"_s);
    connect(m_picture1, &SizeButton::clicked, this, &Form1::Picture1_Click);
    m_picture2 = makeSizeButton(this, u"Picture2"_s, u":/icons/small.png"_s, TwipsRect(53, 90, 130, 130), u"小"_s);
    connect(m_picture2, &SizeButton::clicked, this, &Form1::Picture2_Click);

    // Never seen, clicked by the exit command: a window of its own that is
    // never shown, so that no screen reader lists it among the clock's controls.
    m_command2 = std::make_unique<QPushButton>(u"Command2"_s);
    m_command2->setObjectName(u"Command2"_s);
    m_command2->setFocusPolicy(Qt::NoFocus);
    connect(m_command2.get(), &QPushButton::clicked, this, &Form1::Command2_Click);
}

bool Form1::Form_Load()
{
    if (!m_instance.tryAcquire()) {
        MessageBox::show(nullptr, u"既にピコラは起動しています！"_s, QMessageBox::Warning, u"確認"_s);
        return false;
    }
    m_menus = std::make_unique<FrmMenus>(*this, m_menuServices);
    connect(&m_tray, &TrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason, QPoint) { Form_TrayMessage(reason); });
    LoadSettings(*this, ScreenLayout{Desktop::desktopRect(), Desktop::screenRects()}, m_menuServices.store,
                 m_menuServices.module, m_menuServices.programFolder);
    m_face.start();
    // The tray icon comes first thing in the event loop, before any input
    // can reach the program: its bus and tray host look-ups then run while
    // the window manager maps the window. The menu exists before it, so a
    // tray host that shows the icon's menu itself is given it with the icon.
    QMetaObject::invokeMethod(
        this, [this] { m_tray.add(windowIcon(), u"ピコラ"_s, m_menus->popupMenu()); }, Qt::QueuedConnection);
    return true;
}

void Form1::openPopup(QPoint at)
{
    if (m_menus)
        m_menus->popup(at);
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

// ---- the window system's reports, for WindowPlacement --------------------

void Form1::moveEvent(QMoveEvent *event)
{
    m_placement.moved(event->pos());
    QWidget::moveEvent(event);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    m_placement.resized();
    QWidget::resizeEvent(event);
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        m_placement.stateChanged();
    QWidget::changeEvent(event);
}

void Form1::setTopmost(bool topmost)
{
    Desktop::setStaysOnTop(this, topmost);
    Desktop::raiseAndActivate(this);
}

void Form1::ApplySizePreset(SizePreset preset)
{
    ::ApplySizePreset(preset, *this, m_menuServices.store);
}

bool Form1::SaveSettings()
{
    return ::SaveSettings(*this, m_menuServices.store).ok();
}

// ---- face -----------------------------------------------------------------

void Form1::setBackColor(const QColor &color)
{
    m_back = color;
    update();
}

LabelLook &Form1::label(LabelId id)
{
    return *m_face.label(id);
}

const LabelLook &Form1::label(LabelId id) const
{
    return *m_face.label(id);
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
    // Filled, not stroked: a pen of width 0 draws one device pixel, which at a
    // device pixel ratio above 1 leaves the outer device pixels of the right
    // and the bottom edge in the face's colour.
    const QRect r = rect();
    for (const QRect &line : {QRect(r.left(), r.top(), r.width(), kBorderPx),
                              QRect(r.left(), r.bottom() + 1 - kBorderPx, r.width(), kBorderPx),
                              QRect(r.left(), r.top(), kBorderPx, r.height()),
                              QRect(r.right() + 1 - kBorderPx, r.top(), kBorderPx, r.height())}) {
        if (line.intersects(event->rect()))
            painter.fillRect(line, Qt::black);
    }
}

// ---- pointer and keys: the drag is PointerInput's -------------------------

void Form1::handleMouse(QMouseEvent *event, void (Form1::*handler)(int))
{
    m_pointerInput.deliver(event, [this, handler](int button) { (this->*handler)(button); });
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
    openPopup(mapToGlobal(QPoint(0, 0)));
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    handleMouse(event, &Form1::Form_MouseDown);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    handleMouse(event, &Form1::Form_MouseMove);
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouse(event, &Form1::Form_MouseUp);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    const bool isLabel1 = watched == m_face.label1();
    if (!isLabel1 && watched != m_face.label2())
        return QWidget::eventFilter(watched, event);
    // Only mouse events are cast: the labels also get font and paint events.
    const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        handleMouse(mouse(), isLabel1 ? &Form1::Label1_MouseDown : &Form1::Label2_MouseDown);
        return true;
    case QEvent::MouseMove:
        handleMouse(mouse(), isLabel1 ? &Form1::Label1_MouseMove : &Form1::Label2_MouseMove);
        return true;
    case QEvent::MouseButtonRelease:
        handleMouse(mouse(), isLabel1 ? &Form1::Label1_MouseUp : &Form1::Label2_MouseUp);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
