#include "app/window/WindowPlacement.h"

#include "platform/windowmanager/Desktop.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <utility>

WindowPlacement::WindowPlacement(QWidget &window, Twips width, Twips height, std::function<void()> saveSettings)
    : m_window(window), m_saveSettings(std::move(saveSettings)), m_width(width), m_height(height)
{
    m_steadyClock.start();
    m_restingMove.setSingleShot(true);
    m_restingMove.setInterval(kMoveRestMs);
    connect(&m_restingMove, &QTimer::timeout, this, &WindowPlacement::storeRestingMove);
}

void WindowPlacement::setLeft(Twips left)
{
    m_place.left = left;
    m_place.position.setX(left.toPixelsTruncated());
    requestGeometry();
}

void WindowPlacement::setTop(Twips top)
{
    m_place.top = top;
    m_place.position.setY(top.toPixelsTruncated());
    requestGeometry();
}

void WindowPlacement::setWidth(Twips width)
{
    m_width = width;
    requestGeometry();
}

void WindowPlacement::setHeight(Twips height)
{
    m_height = height;
    requestGeometry();
}

QSize WindowPlacement::ownSize() const
{
    return {m_width.toPixelsTruncated(), m_height.toPixelsTruncated()};
}

void WindowPlacement::requestGeometry()
{
    const QSize size = ownSize();
    // Minimum = maximum: the window manager offers no resize and a maximise
    // leaves the size. The bounds open just enough for the new size first,
    // since Qt resizes a window on its own to meet a new bound.
    m_window.setMinimumSize(m_window.minimumSize().boundedTo(size));
    m_window.setMaximumSize(m_window.maximumSize().expandedTo(size));
    // The position goes with every size change: a resize alone would take
    // Qt's last known position, which may be a stale report.
    m_moves.requested(m_place.position);
    m_requesting = true;
    m_window.setGeometry(QRect(m_framePlacement.request(m_place.position), size));
    m_requesting = false;
    m_window.setMinimumSize(size);
    m_window.setMaximumSize(size);
}

void WindowPlacement::place(const QRect &pixels, QPoint shownAt, bool topmost)
{
    m_place = Place{Twips::fromPixels(pixels.x()), Twips::fromPixels(pixels.y()), shownAt,
                    shownAt != pixels.topLeft()};
    m_width = Twips::fromPixels(pixels.width());
    m_height = Twips::fromPixels(pixels.height());
    if (!m_nativeReady)
        m_windowManagerPlaces = Desktop::windowManagerPlacesWindows();
    // Before the native window exists, so that it is made at this place.
    requestGeometry();
    m_window.winId();
    if (!m_nativeReady) {
        Desktop::prepareDesktopClock(&m_window);
        Desktop::requestFrameExtents(&m_window);
        m_window.windowHandle()->installEventFilter(this);
        m_nativeReady = true;
    }
    // No request to move it goes before the first map: weston's XWayland
    // takes any configure request then for a window that asks for no place.
    Desktop::showManaged(&m_window);
    // Set on the shown window: before the first show Qt would replace the
    // window's states, the taskbar hint among them, with its own.
    Desktop::setStaysOnTop(&m_window, topmost);
}

void WindowPlacement::restore(const Place &place)
{
    m_place = place;
    requestGeometry();
}

void WindowPlacement::moveBy(QPoint delta)
{
    adoptShownPosition();
    // The top first, then the left, each asked for on its own.
    setTop(m_place.top + Twips::fromPixels(delta.y()));
    setLeft(m_place.left + Twips::fromPixels(delta.x()));
}

void WindowPlacement::adoptShownPosition()
{
    if (!m_place.shownElsewhere)
        return;
    m_place.left = Twips::fromPixels(m_place.position.x());
    m_place.top = Twips::fromPixels(m_place.position.y());
    m_place.shownElsewhere = false;
}

void WindowPlacement::moved(QPoint reported)
{
    if (!m_requesting && m_mapped && takeReportedPosition(reported) && userMadeMove())
        m_restingMove.start();
}

bool WindowPlacement::takeReportedPosition(QPoint reported)
{
    if (!m_moves.isWindowManagerMove(reported) || askAgainIfFramed(reported))
        return false;
    m_place = Place{Twips::fromPixels(reported.x()), Twips::fromPixels(reported.y()), reported, false};
    return true;
}

bool WindowPlacement::userMadeMove() const
{
    // After the window manager's placement at the first map (i3 centres,
    // xfwm4 keeps the window on the screen), a move of its own is the
    // user's: an Alt+drag, a keyboard move.
    if (m_windowManagerPlaces)
        return false;
    return steadyNow() - m_mappedAt > kPlacementMs || Desktop::pointerButtonHeld();
}

void WindowPlacement::storeRestingMove()
{
    if (Desktop::windowPosition(&m_window) == m_place.position)
        m_saveSettings();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_mapped && watched == m_window.windowHandle() && event->type() == QEvent::Expose &&
        m_window.windowHandle()->isExposed())
        firstMapped();
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::firstMapped()
{
    // Reports before the map are no places of the window: a window manager
    // that answers _NET_REQUEST_FRAME_EXTENTS (openbox) reports a made-up
    // one. Where the window manager has put it by now is.
    m_mapped = true;
    m_mappedAt = steadyNow();
    if (m_window.pos() != m_place.position)
        takeReportedPosition(m_window.pos());
    if (m_window.size() != ownSize())
        takeBackOwnSize(m_window.size());
}

bool WindowPlacement::askAgainIfFramed(QPoint reported)
{
    if (!m_framePlacement.framedAtAskedPlace(m_place.position, reported, Desktop::frameExtents(&m_window)))
        return false;
    // After the report is handled: Qt is still taking it in.
    QMetaObject::invokeMethod(this, [this] { requestGeometry(); }, Qt::QueuedConnection);
    return true;
}

void WindowPlacement::resized()
{
    if (!m_requesting && m_mapped)
        takeBackOwnSize(m_window.size());
}

void WindowPlacement::takeBackOwnSize(QSize reported)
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

void WindowPlacement::stateChanged()
{
    constexpr Qt::WindowStates kTakenBack = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (m_window.windowState() & kTakenBack)
        m_window.setWindowState(m_window.windowState() & ~kTakenBack);
}
