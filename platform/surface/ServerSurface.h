#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A child window that draws straight on the X server: pictures are sent to
// the server once, and drawing copies them there. A change costs a few small
// requests, with no backing store, no QPainter and no pixels sent. It exists
// only on an X11 desktop of 24-bit true colour, in a window of the screen's
// depth (see create()); elsewhere the owner paints as every widget does.
// Everything here is in the window's device pixels, at any device pixel
// ratio: the owner places its pictures on them.
class ServerSurface final : public QWidget {
    Q_OBJECT
public:
    // A picture kept on the server; 0 is none.
    using Picture = std::uint32_t;
    // Draws the given part of the surface (in the widget's logical
    // coordinates, as a paint event gives it) with fill() and copy();
    // called when the server asks for it (the window was mapped or uncovered)
    // and after update().
    using Paint = std::function<void(const QRect &)>;

    // A hidden surface over the parent's rectangle, or null where the desktop
    // cannot draw this way. The parent must be shown already: its window is
    // not made here.
    static ServerSurface *create(QWidget *parent, Paint paint);
    ~ServerSurface() override;
    ServerSurface(const ServerSurface &) = delete;
    ServerSurface &operator=(const ServerSurface &) = delete;

    // Qt leaves the window where it was when the parent, which has no window
    // of its own, moves: the parent calls this from its moveEvent.
    void followParent();

    // False once the window was made at a depth other than the screen's, which
    // the pictures have: the owner paints as every widget does then.
    [[nodiscard]] bool fitsWindow() const { return m_fits; }

    // True once the server has shown the window, so that what is drawn is seen.
    [[nodiscard]] bool drawable() const;

    // An opaque image sent to the server pixel for pixel; none for a null
    // image.
    [[nodiscard]] Picture upload(const QImage &image);
    // Frees every picture uploaded so far.
    void releaseAll();

    void fill(const QRect &rect, QColor color);
    // The part `source` of the picture (its own pixels) to `at`.
    void copy(Picture picture, const QRect &source, QPoint at);
    // Sends what was drawn to the server.
    void flush();

protected:
    bool event(QEvent *event) override;
    [[nodiscard]] QPaintEngine *paintEngine() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Server;
    ServerSurface(QWidget *parent, std::unique_ptr<Server> server, Paint paint);
    [[nodiscard]] bool windowOfOwnDepth() const;
    void putPixels(std::uint32_t drawable, const QImage &image, QPoint at);
    [[nodiscard]] std::uint32_t window();
    void dropClientProperties();

    std::unique_ptr<Server> m_server;
    Paint m_paint;
    std::vector<Picture> m_pictures;
    bool m_fits = true;
};
