#include "app/Form1.h"

#include "clock/ClockLabel.h"
#include "clock/SizeButton.h"
#include "menu/FrmMenus.h"
#include "platform/ui/Accessibility.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OwnImage.h"
#include "platform/system/SingleInstance.h"
#include "settings/Module1.h"
#include "settings/ScreenFit.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>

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
    auto *button = new SizeButton(OwnImage::png(imagePath), form);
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
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_pointer(pointer), m_instance(instance),
      m_menuServices(std::move(menus)),
      m_face(this, clock, m_menuServices.sound, m_menuServices.module, QPoint(kBorderPx, kBorderPx)),
      m_pictures(mediaHelper, m_menuServices.programFolder)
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
    resize(m_width.toPixelsTruncated(), m_height.toPixelsTruncated());
    m_steadyClock.start();
    m_restingMove.setSingleShot(true);
    m_restingMove.setInterval(kMoveRestMs);
    connect(&m_restingMove, &QTimer::timeout, this, &Form1::storeRestingMove);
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

void Form1::setLeftTwips(Twips left)
{
    m_left = left;
    m_position.setX(m_left.toPixelsTruncated());
    requestGeometry();
}

void Form1::setTopTwips(Twips top)
{
    m_top = top;
    m_position.setY(m_top.toPixelsTruncated());
    requestGeometry();
}

void Form1::setWidthTwips(Twips width)
{
    m_width = width;
    requestGeometry();
}

void Form1::setHeightTwips(Twips height)
{
    m_height = height;
    requestGeometry();
}

void Form1::keepShownPosition()
{
    if (!m_shownElsewhere)
        return;
    m_left = Twips::fromPixels(m_position.x());
    m_top = Twips::fromPixels(m_position.y());
    m_shownElsewhere = false;
}

QSize Form1::ownSize() const
{
    return {m_width.toPixelsTruncated(), m_height.toPixelsTruncated()};
}

void Form1::requestGeometry()
{
    const QSize size = ownSize();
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
    setGeometry(QRect(m_placement.request(m_position), size));
    m_requesting = false;
    setMinimumSize(size);
    setMaximumSize(size);
}

void Form1::moveEvent(QMoveEvent *event)
{
    if (!m_requesting && m_mapped && takeReportedPosition(event->pos()) && userMadeMove())
        m_restingMove.start();
    QWidget::moveEvent(event);
}

bool Form1::takeReportedPosition(QPoint reported)
{
    if (!m_moves.isWindowManagerMove(reported) || takeBackFramedPlace(reported))
        return false;
    m_position = reported;
    m_left = Twips::fromPixels(m_position.x());
    m_top = Twips::fromPixels(m_position.y());
    m_shownElsewhere = false;
    return true;
}

bool Form1::userMadeMove() const
{
    // After the window manager's placement at the first map (i3 centres,
    // xfwm4 keeps the window on the screen), a move of its own is the
    // user's: an Alt+drag, a keyboard move.
    if (m_windowManagerPlaces)
        return false;
    return steadyNow() - m_mappedAt > kPlacementMs || Desktop::pointerButtonHeld();
}

void Form1::storeRestingMove()
{
    if (Desktop::windowPosition(this) == m_position)
        SaveSettings();
}

void Form1::firstMapped()
{
    // Reports before the map are no places of the window: a window manager
    // that answers _NET_REQUEST_FRAME_EXTENTS (openbox) reports a made-up
    // one. Where the window manager has put it by now is.
    m_mapped = true;
    m_mappedAt = steadyNow();
    if (pos() != m_position)
        takeReportedPosition(pos());
    if (size() != ownSize())
        takeBackOwnSize(size());
}

bool Form1::takeBackFramedPlace(QPoint reported)
{
    if (!m_placement.framedAtAskedPlace(m_position, reported, Desktop::frameExtents(this)))
        return false;
    // After the report is handled: Qt is still taking it in.
    QMetaObject::invokeMethod(this, [this] { requestGeometry(); }, Qt::QueuedConnection);
    return true;
}

void Form1::resizeEvent(QResizeEvent *event)
{
    if (!m_requesting && m_mapped)
        takeBackOwnSize(event->size());
    QWidget::resizeEvent(event);
}

void Form1::takeBackOwnSize(QSize reported)
{
    if (reported == ownSize())
        return;
    switch (m_foreignSizes.foreignSize(reported, steadyNow())) {
    case ForeignSizes::Verdict::TakeBack:
        QMetaObject::invokeMethod(this, [this] { requestGeometry(); }, Qt::QueuedConnection);
        break;
    case ForeignSizes::Verdict::Leave:
        break;
    case ForeignSizes::Verdict::GiveUp:
        std::fprintf(stderr,
                     "pikora: ウィンドウマネージャーが時計の大きさを %d x %d に戻し続けるので、そのままにします / "
                     "the window manager gives the clock the size %d x %d again at once each time it is taken "
                     "back: the clock leaves it so\n",
                     reported.width(), reported.height(), reported.width(), reported.height());
        break;
    }
}

void Form1::changeEvent(QEvent *event)
{
    // A maximise or full-screen state the window manager set anyway is
    // taken back; the size hints keep the size.
    if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    QWidget::changeEvent(event);
}

void Form1::place(const QRect &pixels, QPoint shownAt, bool topmost)
{
    m_left = Twips::fromPixels(pixels.x());
    m_top = Twips::fromPixels(pixels.y());
    m_width = Twips::fromPixels(pixels.width());
    m_height = Twips::fromPixels(pixels.height());
    m_position = shownAt;
    m_shownElsewhere = shownAt != pixels.topLeft();
    if (!m_nativeReady)
        m_windowManagerPlaces = Desktop::windowManagerPlacesWindows();
    // Before the native window exists, so that it is made at this place.
    requestGeometry();
    winId();
    if (!m_nativeReady) {
        Desktop::prepareDesktopClock(this);
        Desktop::requestFrameExtents(this);
        windowHandle()->installEventFilter(this);
        m_nativeReady = true;
    }
    // No request to move it goes before the first map: weston's XWayland
    // takes any configure request then for a window that asks for no place.
    Desktop::showManaged(this);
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
