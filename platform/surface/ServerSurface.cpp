/*
 * Draws a child window through XCB requests on Qt's own connection. create() first makes sure that
 * the screen's pixels are laid out like Format_RGB32, so that upload() can send image memory
 * unchanged into server pixmaps. paintEvent() hands the exposed rectangles to the owner's
 * callback, which draws with fill() and copy(), and then flushes once. Both share one graphics
 * context, whose foreground colour is remembered here. event() watches for a new native window,
 * because its depth and its properties have to be dealt with afresh each time.
 */
#include "platform/surface/ServerSurface.h"

#include "platform/x11/X11Session.h"
#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

// The connection is borrowed from Qt and must not be closed here; the graphics context belongs to
// the surface and is freed in its destructor.
struct ServerSurface::Server {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::uint8_t depth = 0;
    std::size_t maxRequestBytes = 0;
    xcb_gcontext_t gc = XCB_NONE;
    // A copy of the colour last set in gc, valid only once foregroundSet is true. Any other code
    // that changes gc's foreground must update both, or fill() skips a change it needs.
    std::uint32_t foreground = 0;
    bool foregroundSet = false;
};

namespace {

constexpr std::uint8_t kDepth = 24;

// Pixels of Format_RGB32 in memory are the server's own when its screen is
// 24-bit true colour, stored 32 bits a pixel with the low byte first.
bool sameLayout(const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        screen->root_depth != kDepth)
        return false;
    bool packed = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        // With 32 bits a pixel and rows padded to 32 bits, a row takes exactly width * 4 bytes, as
        // in the QImage: 3 pixels are 12 bytes on both sides.
        if (formats.data->depth == kDepth)
            packed = formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
    if (!packed)
        return false;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t &v = *visuals.data;
            // Only the root's visual counts, since the pixmaps take the root's depth. The masks
            // put red in the third byte, green in the second and blue in the lowest, as RGB32
            // does.
            if (v.visual_id == screen->root_visual)
                return v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xFF0000 &&
                       v.green_mask == 0xFF00 && v.blue_mask == 0xFF;
        }
    }
    return false;
}

} // namespace

ServerSurface *ServerSurface::create(QWidget *parent, Paint paint)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    auto server = std::make_unique<Server>();
    server->connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(server->connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    // The checks come before the graphics context is made, so a refusal leaves nothing behind on
    // the server.
    if (!screen || !sameLayout(setup, screen))
        return nullptr;
    server->root = screen->root;
    server->depth = screen->root_depth;
    // The limit is counted in units of four bytes: 65535 units are 262140 bytes.
    server->maxRequestBytes = std::size_t{xcb_get_maximum_request_length(server->connection)} * 4;
    server->gc = xcb_generate_id(server->connection);
    // Copies between drawables of our own never report exposures back.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(server->connection, server->gc, server->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return new ServerSurface(parent, std::move(server), std::move(paint)); // owned by parent
}

bool ServerSurface::windowOfOwnDepth() const
{
    // Qt picks the window's visual, which need not be the root's (a window
    // with alpha is 32 bits deep): pixmaps of another depth cannot be copied
    // into it.
    const auto window = static_cast<xcb_window_t>(internalWinId());
    if (!window)
        return false;
    // This waits for the server's answer, which is affordable because it happens only when the
    // window id changes. A failed reply counts as not fitting.
    const auto geometry =
        ownReply(xcb_get_geometry_reply(m_server->connection, xcb_get_geometry(m_server->connection, window), nullptr));
    return geometry && geometry->depth == m_server->depth;
}

ServerSurface::ServerSurface(QWidget *parent, std::unique_ptr<Server> server, Paint paint)
    : QWidget(parent), m_server(std::move(server)), m_paint(std::move(paint))
{
    // A window of its own, drawn by paintEvent alone, outside Qt's backing
    // store; the parent and its siblings stay as they are.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Set after WA_DontCreateNativeAncestors, because a native widget otherwise makes its
    // ancestors native too.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The mouse acts on what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Taken once, at construction; a later resize of the parent is not followed here.
    setGeometry(parent->rect());
    hide();
}

ServerSurface::~ServerSurface()
{
    // The pixmaps and the context go while the connection is still at hand. The flush sends these
    // requests now instead of leaving them in the buffer.
    releaseAll();
    xcb_free_gc(m_server->connection, m_server->gc);
    xcb_flush(m_server->connection);
}

void ServerSurface::followParent()
{
    // The X position counts from the nearest ancestor with a window, not from the parent. With the
    // parent at (10, 20) in the top-level window and the surface at its corner, the position is
    // (10, 20).
    if (QWindow *handle = windowHandle(); handle && internalWinId())
        handle->setPosition(mapTo(nativeParentWidget(), QPoint()));
}

bool ServerSurface::drawable() const
{
    // internalWinId() only reports an existing window, whereas winId() would create one as a side
    // effect.
    return isVisible() && internalWinId() && windowHandle() && windowHandle()->isExposed();
}

std::uint32_t ServerSurface::window()
{
    return static_cast<std::uint32_t>(internalWinId());
}

ServerSurface::Picture ServerSurface::upload(const QImage &image)
{
    if (image.isNull())
        return 0;
    const Picture picture = xcb_generate_id(m_server->connection);
    xcb_create_pixmap(m_server->connection, m_server->depth, picture, m_server->root,
                      static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(image.height()));
    // The pixmap's content is undefined until this has filled it.
    putPixels(picture, image, QPoint());
    m_pictures.push_back(picture);
    return picture;
}

void ServerSurface::putPixels(std::uint32_t drawable, const QImage &image, QPoint at)
{
    // Any alpha is dropped here; an image already in this format is shared, not copied.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint16_t>(pixels.width());
    const int height = pixels.height();
    // In bands of rows that each fit into one request.
    const auto rowBytes = static_cast<std::size_t>(pixels.bytesPerLine());
    constexpr std::size_t kRequestHeader = 24;
    // A 1000-pixel row is 4000 bytes, so a limit of 262140 gives (262140 - 24) / 4000 = 65 rows,
    // and 200 rows go as 65, 65, 65 and 5. The minimum of one row keeps the loop moving.
    const auto band = static_cast<int>(std::max<std::size_t>(1, (m_server->maxRequestBytes - kRequestHeader) / rowBytes));
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        xcb_put_image(m_server->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, m_server->gc, width,
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(at.x()),
                      static_cast<std::int16_t>(at.y() + top), 0, m_server->depth,
                      static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)), pixels.constScanLine(top));
    }
}

void ServerSurface::releaseAll()
{
    // The owner's Picture values are dead after this and must be replaced by new uploads before
    // the next copy().
    for (const Picture picture : m_pictures)
        xcb_free_pixmap(m_server->connection, picture);
    m_pictures.clear();
}

void ServerSurface::fill(const QRect &rect, QColor color)
{
    if (rect.isEmpty() || !window())
        return;
    const std::uint32_t pixel = color.rgb() & 0xFFFFFFU;
    // Fills in the same colour share one context change. The mask strips the alpha byte: opaque
    // red 0xFFFF0000 becomes 0xFF0000.
    if (!m_server->foregroundSet || m_server->foreground != pixel) {
        xcb_change_gc(m_server->connection, m_server->gc, XCB_GC_FOREGROUND, &pixel);
        m_server->foreground = pixel;
        m_server->foregroundSet = true;
    }
    const xcb_rectangle_t r{static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                            static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rect.height())};
    xcb_poly_fill_rectangle(m_server->connection, window(), m_server->gc, 1, &r);
}

void ServerSurface::copy(Picture picture, const QRect &source, QPoint at)
{
    if (!picture || source.isEmpty() || !window())
        return;
    // The server copies only between drawables of equal depth, so this relies on fitsWindow()
    // being true.
    xcb_copy_area(m_server->connection, picture, window(), m_server->gc, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), static_cast<std::int16_t>(at.x()),
                  static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(source.width()),
                  static_cast<std::uint16_t>(source.height()));
}

void ServerSurface::flush()
{
    xcb_flush(m_server->connection);
}

bool ServerSurface::event(QEvent *event)
{
    // The event also comes when the window goes away; the id is then 0 and there is nothing to
    // examine.
    if (event->type() == QEvent::WinIdChange && internalWinId()) {
        m_fits = windowOfOwnDepth();
        dropClientProperties();
    }
    return QWidget::event(event);
}

void ServerSurface::dropClientProperties()
{
    // Qt names every window it makes after the program, a child window too:
    // a search for the program's windows (by process, class or name) finds
    // its top-level window alone.
    xcb_connection_t *connection = m_server->connection;
    // These three atoms are predefined by the protocol; the others exist only if the session has
    // looked them up.
    std::vector<xcb_atom_t> names{XCB_ATOM_WM_CLASS, XCB_ATOM_WM_NAME, XCB_ATOM_WM_ICON_NAME};
    if (const X11Session *x = X11Session::instance()) {
        using Atom = X11Session::Atom;
        for (const Atom atom : {Atom::NetWmPid, Atom::NetWmName, Atom::NetWmIconName})
            if (x->atom(atom) != XCB_ATOM_NONE)
                names.push_back(x->atom(atom));
    }
    for (const xcb_atom_t name : names)
        xcb_delete_property(connection, window(), name);
    flush();
}

QPaintEngine *ServerSurface::paintEngine() const
{
    // No QPainter draws here: paintEvent copies on the server.
    return nullptr;
}

void ServerSurface::paintEvent(QPaintEvent *event)
{
    // Going rectangle by rectangle leaves the gaps of a split region alone. m_paint is called
    // unchecked, so create() needs a callable one.
    for (const QRect &rect : event->region())
        m_paint(rect);
    flush();
}
