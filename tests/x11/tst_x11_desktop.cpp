// The desktop code against a real X server and the window manager that runs
// on it (tests/e2e/test_x11_desktop.py starts one desktop per window manager
// and runs this there): frame extents, activation with the user's time,
// minimising, always on top, foreign sizes and where the frame goes. What
// differs between window managers is one row of kHabits, found by the name
// the running window manager gives itself.
#include "app/window/ForeignSizes.h"
#include "app/window/FramePlacement.h"
#include "platform/windowmanager/Desktop.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XcbReply.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;

// When the window manager iconifies the clock's window, which is a utility
// window of the program's group and offers no minimise.
enum class Iconifies {
    Alone,         // when asked to (a taskbar's WM_CHANGE_STATE)
    WithItsGroup,  // with the program's other window that it iconifies
    Never,
};

// What one window manager does with the requests the desktop code makes.
struct Habits {
    const char *name = nullptr;         // the start of its _NET_WM_NAME
    bool readsHintsAhead = false;       // its answer to _NET_REQUEST_FRAME_EXTENTS leaves out the
                                        // decorations the Motif hints take off
    bool keepsAheadUndecorated = false; // goes on reporting that answer for a window without
                                        // decorations, a frame it does not draw
    int invisibleBorder = 0;            // a decorated frame reaches this far past the extents it reports
    bool framesFirstMap = false;        // puts its frame, not the window, at the asked place of a first map
    bool refusesOlderUserTime = false;  // refuses activation older than the user's latest action
    Iconifies iconifies = Iconifies::Never;
    bool focusesBroughtBack = false;    // gives the focus to a window mapped back from iconic
    bool setsAbove = false;             // keeps _NET_WM_STATE_ABOVE in the window's states
    bool resizesPastSizeHints = false;  // carries out another client's resize past the window's fixed size
};

constexpr std::array kHabits{
    Habits{.name = "Openbox",
           .readsHintsAhead = true,
           .iconifies = Iconifies::Alone,
           .focusesBroughtBack = true,
           .setsAbove = true},
    Habits{.name = "i3", .keepsAheadUndecorated = true, .framesFirstMap = true, .resizesPastSizeHints = true},
    Habits{.name = "IceWM", .setsAbove = true, .resizesPastSizeHints = true},
    Habits{.name = "Xfwm4", .iconifies = Iconifies::WithItsGroup, .focusesBroughtBack = true, .setsAbove = true},
    Habits{.name = "Metacity (Marco)",
           .readsHintsAhead = true,
           .invisibleBorder = 10,
           .refusesOlderUserTime = true,
           .iconifies = Iconifies::Alone,
           .setsAbove = true},
};

// The X connection of another program (a taskbar, a tool resizing windows)
// and of the test's own look at the server.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection.get()) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
    }

    [[nodiscard]] bool connected() const { return m_root != XCB_NONE; }
    [[nodiscard]] xcb_connection_t *connection() const { return m_connection.get(); }
    [[nodiscard]] xcb_window_t root() const { return m_root; }

    [[nodiscard]] xcb_atom_t atom(const char *name) const
    {
        const auto reply = ownReply(xcb_intern_atom_reply(
            connection(), xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The property's 32-bit values; none when it is not set.
    [[nodiscard]] std::optional<std::vector<uint32_t>> property(xcb_window_t window, const char *name) const
    {
        const auto reply = ownReply(xcb_get_property_reply(
            connection(), xcb_get_property(connection(), 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32)
            return std::nullopt;
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    [[nodiscard]] bool hasState(xcb_window_t window, const char *state) const
    {
        const auto states = property(window, "_NET_WM_STATE");
        return states && std::ranges::find(*states, atom(state)) != states->end();
    }

    [[nodiscard]] QByteArray windowManagerName() const
    {
        const auto check = property(root(), "_NET_SUPPORTING_WM_CHECK");
        if (!check || check->empty())
            return {};
        const auto reply = ownReply(xcb_get_property_reply(
            connection(),
            xcb_get_property(connection(), 0, check->front(), atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr));
        if (!reply)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get())};
    }

    [[nodiscard]] bool viewable(xcb_window_t window) const
    {
        const auto reply = ownReply(
            xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // WM_STATE as the window manager sets it: 1 normal, 3 iconic.
    [[nodiscard]] uint32_t wmState(xcb_window_t window) const
    {
        const auto state = property(window, "WM_STATE");
        return state && !state->empty() ? state->front() : 0;
    }

    // Mapped and taken in by the window manager.
    [[nodiscard]] bool managedAndShown(xcb_window_t window) const { return viewable(window) && wmState(window) == 1; }

    [[nodiscard]] xcb_window_t activeWindow() const
    {
        const auto active = property(root(), "_NET_ACTIVE_WINDOW");
        return active && !active->empty() ? active->front() : XCB_NONE;
    }

    [[nodiscard]] xcb_window_t inputFocus() const
    {
        const auto reply =
            ownReply(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    // The window's rectangle on the root, its border outside.
    [[nodiscard]] QRect rootRect(xcb_window_t window) const
    {
        const auto geometry =
            ownReply(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr));
        const auto at = ownReply(xcb_translate_coordinates_reply(
            connection(), xcb_translate_coordinates(connection(), window, root(), 0, 0), nullptr));
        if (!geometry || !at)
            return {};
        const int border = geometry->border_width;
        return {at->dst_x - border, at->dst_y - border, geometry->width + 2 * border,
                geometry->height + 2 * border};
    }

    // The window's ancestor that is a child of the root: the frame the
    // window manager put around it, or the window itself.
    [[nodiscard]] xcb_window_t toplevel(xcb_window_t window) const
    {
        for (;;) {
            const auto tree =
                ownReply(xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr));
            if (!tree || tree->parent == tree->root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }

    // The margins between the window and the frame around it, as they stand
    // on the server.
    [[nodiscard]] QMargins frameAround(xcb_window_t window) const
    {
        const QRect inner = rootRect(window);
        const QRect outer = rootRect(toplevel(window));
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }

    void sendToRoot(xcb_window_t window, const char *type, std::array<uint32_t, 5> data) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(type);
        std::ranges::copy(data, event.data.data32);
        xcb_send_event(connection(), 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        xcb_flush(connection());
    }

    // A window of this other program, mapped; destroyed with the value.
    class Window {
    public:
        Window(const OtherClient &client, QRect rect)
            : m_connection(client.connection()), m_id(xcb_generate_id(m_connection))
        {
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_id, client.root(), static_cast<int16_t>(rect.x()),
                              static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                              static_cast<uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_map_window(m_connection, m_id);
            xcb_flush(m_connection);
        }
        ~Window()
        {
            xcb_destroy_window(m_connection, m_id);
            xcb_flush(m_connection);
        }
        Window(const Window &) = delete;
        Window &operator=(const Window &) = delete;

        [[nodiscard]] xcb_window_t id() const { return m_id; }

    private:
        xcb_connection_t *m_connection;
        xcb_window_t m_id;
    };

    void resize(xcb_window_t window, QSize size) const
    {
        const std::array<uint32_t, 2> values{static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height())};
        xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values.data());
        xcb_flush(connection());
    }

    // Waits until the window manager has handled every request sent on this
    // connection before: it answers a frame extents request of a window of
    // ours in order, after them.
    [[nodiscard]] bool windowManagerCaughtUp() const
    {
        const xcb_window_t marker = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, marker, root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        sendToRoot(marker, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
        const bool answered =
            QTest::qWaitFor([&] { return property(marker, "_NET_FRAME_EXTENTS").has_value(); }, kWaitMs);
        xcb_destroy_window(connection(), marker);
        xcb_flush(connection());
        return answered;
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_window_t m_root = XCB_NONE;
};

xcb_window_t wid(const QWidget &window)
{
    return static_cast<xcb_window_t>(window.winId());
}

// A window made as the clock makes its own: frameless, of a fixed size, at
// an asked place, with the clock's hints, shown through the window manager.
std::unique_ptr<QWidget> clockWindow(QRect rect)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setFixedSize(rect.size());
    window->setGeometry(rect);
    window->winId();
    Desktop::prepareDesktopClock(window.get());
    Desktop::requestFrameExtents(window.get());
    Desktop::showManaged(window.get());
    Desktop::setStaysOnTop(window.get(), false);
    return window;
}

// An ordinary window with the window manager's decorations, as a dialog.
std::unique_ptr<QWidget> decoratedWindow(QRect rect)
{
    auto window = std::make_unique<QWidget>();
    window->setGeometry(rect);
    window->show();
    return window;
}

// Where the window stands on the server; far off the screen while unknown.
QPoint standsAt(QWidget *window)
{
    return Desktop::windowPosition(window).value_or(QPoint(-10000, -10000));
}

// The X server's present time, as the window learns it.
xcb_timestamp_t serverTime(QWidget *window)
{
    // Shared: the answer may still come after a wait that gave up.
    auto now = std::make_shared<xcb_timestamp_t>(0);
    X11Session::instance()->withServerTime(window, [now](xcb_timestamp_t time) { *now = time; });
    // 0 when the time does not come.
    (void)QTest::qWaitFor([&now] { return *now != 0; }, kWaitMs);
    return *now;
}

// The user presses a key in the window at the X time: the program learns
// the time of the user's latest action as from any input.
void userActs(QWidget *window, xcb_timestamp_t time)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    press.setTimestamp(time);
    QCoreApplication::sendEvent(window, &press);
}

} // namespace

class TestX11Desktop final : public QObject {
    Q_OBJECT

private:
    OtherClient m_other;
    Habits m_habits{};

    [[nodiscard]] bool shown(const QWidget &window) const { return m_other.managedAndShown(wid(window)); }

    [[nodiscard]] bool focused(const QWidget &window) const
    {
        return m_other.activeWindow() == wid(window) && m_other.inputFocus() == wid(window);
    }

    // What was expected, and which windows are active and focused: a
    // failure's message.
    [[nodiscard]] QString focusReport(QStringView expected) const
    {
        return QStringLiteral("%1 (active 0x%2, focus 0x%3)")
            .arg(expected)
            .arg(m_other.activeWindow(), 0, 16)
            .arg(m_other.inputFocus(), 0, 16);
    }

    // A clock's window, shown and focused by its launch's activation, and
    // that settled: the window manager has handled all it was sent, and the
    // window all the window manager sent it (WM_TAKE_FOCUS), so that no
    // focus change of the launch comes after.
    [[nodiscard]] std::unique_ptr<QWidget> launchedClock(QRect rect) const
    {
        auto clock = clockWindow(rect);
        if (!QTest::qWaitFor([&] { return shown(*clock) && focused(*clock); }, kWaitMs) ||
            !m_other.windowManagerCaughtUp() || serverTime(clock.get()) == 0)
            return nullptr;
        return clock;
    }

    // Activates the window for a user action at `time` and waits until it
    // has the focus.
    [[nodiscard]] bool activatedAt(QWidget *window, xcb_timestamp_t time) const
    {
        userActs(window, time);
        Desktop::raiseAndActivate(window);
        return QTest::qWaitFor([&] { return focused(*window); }, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(X11Session::instance(), "runs on an X display only (QT_QPA_PLATFORM=xcb)");
        QVERIFY(m_other.connected());
        const QByteArray name = m_other.windowManagerName();
        const auto *habits =
            std::ranges::find_if(kHabits, [&name](const Habits &h) { return name.startsWith(h.name); });
        QVERIFY2(habits != kHabits.end(), "no habits known of the window manager " + name);
        m_habits = *habits;
    }

    void frameExtents_data()
    {
        QTest::addColumn<bool>("clock");
        QTest::newRow("the clock's frameless move-only window") << true;
        QTest::newRow("a decorated window") << false;
    }

    // The extents reported are those of the frame the window manager puts
    // around the window, and its answer ahead of the map gives them already.
    void frameExtents()
    {
        QFETCH(bool, clock);
        QWidget window(nullptr, clock ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
        window.setGeometry(200, 150, 160, 90);
        window.winId();
        if (clock)
            Desktop::prepareDesktopClock(&window);
        Desktop::requestFrameExtents(&window);
        QTRY_VERIFY_WITH_TIMEOUT(m_other.property(wid(window), "_NET_FRAME_EXTENTS"), kWaitMs);
        const QMargins ahead = Desktop::frameExtents(&window);
        Desktop::showManaged(&window);
        QTRY_VERIFY_WITH_TIMEOUT(shown(window), kWaitMs);
        const int invisible = clock ? 0 : m_habits.invisibleBorder;
        const auto drawn = [&] {
            return m_other.frameAround(wid(window)) - QMargins(invisible, invisible, invisible, invisible);
        };
        if (clock && m_habits.keepsAheadUndecorated) {
            QCOMPARE(drawn(), QMargins());
            QCOMPARE(Desktop::frameExtents(&window), ahead);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::frameExtents(&window), drawn(), kWaitMs);
        if (!clock || m_habits.readsHintsAhead)
            QCOMPARE(ahead, Desktop::frameExtents(&window));
    }

    // A request with the time of the user's latest action makes the window
    // the active one; one with a time older than the focused window's is
    // refused where the window manager prevents focus stealing.
    void activationWithUserTime()
    {
        auto first = launchedClock({100, 100, 160, 90});
        QVERIFY2(first, "the first window launched");
        auto second = launchedClock({400, 100, 160, 90});
        QVERIFY2(second, "the second window launched");

        const xcb_timestamp_t acted = serverTime(first.get());
        QVERIFY(acted != 0);
        QVERIFY2(activatedAt(first.get(), acted), qPrintable(focusReport(u"the first window activated")));

        userActs(second.get(), acted - 1000);
        Desktop::raiseAndActivate(second.get());
        if (m_habits.refusesOlderUserTime) {
            QVERIFY(m_other.windowManagerCaughtUp());
            QCOMPARE(m_other.inputFocus(), wid(*first));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_other.activeWindow(), wid(*second), kWaitMs);
        }

        QVERIFY2(activatedAt(second.get(), serverTime(second.get())),
                 qPrintable(focusReport(u"the second window activated for a later action")));
        QTRY_VERIFY_WITH_TIMEOUT(second->isActiveWindow(), kWaitMs);
    }

    // The window manager iconifies the window (asked by a taskbar): it
    // counts as minimised, and coming back it shows, leaving the focus with
    // another program's window where the window manager lets it.
    void minimisedAndBack()
    {
        if (m_habits.iconifies == Iconifies::Never)
            QSKIP("the window manager does not iconify the clock's window");
        auto clock = launchedClock({100, 100, 160, 90});
        QVERIFY2(clock, "the clock launched");
        auto dialog = decoratedWindow({100, 300, 200, 120});
        const OtherClient::Window otherWindow(m_other, {400, 100, 200, 120});
        const xcb_window_t other = otherWindow.id();
        QTRY_VERIFY_WITH_TIMEOUT(shown(*clock) && shown(*dialog) && m_other.managedAndShown(other), kWaitMs);
        QVERIFY(!Desktop::isMinimised(clock.get()));

        const QWidget &iconified = m_habits.iconifies == Iconifies::Alone ? *clock : *dialog;
        // As the user minimises the dialog they work in: xfwm4 iconifies
        // the clock along with the active window of its group.
        if (m_habits.iconifies == Iconifies::WithItsGroup)
            QVERIFY2(activatedAt(dialog.get(), serverTime(dialog.get())), "the dialog activated");
        m_other.sendToRoot(wid(iconified), "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::isMinimised(clock.get()), kWaitMs);
        QVERIFY(!m_other.viewable(wid(*clock)));

        // A pager's request, for the user's click on the other window.
        m_other.sendToRoot(other, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(m_other.inputFocus(), other, kWaitMs);
        Desktop::bringBackIfMinimised(clock.get());
        QTRY_VERIFY_WITH_TIMEOUT(shown(*clock), kWaitMs);
        QVERIFY(!Desktop::isMinimised(clock.get()));
        QVERIFY(m_other.windowManagerCaughtUp());
        QCOMPARE(m_other.inputFocus(), m_habits.focusesBroughtBack ? wid(*clock) : other);
    }

    // On and off on the same native window, which keeps the clock's hints.
    void alwaysOnTopOnTheSameWindow()
    {
        auto clock = launchedClock({100, 100, 160, 90});
        QVERIFY2(clock, "the clock launched");
        const xcb_window_t before = wid(*clock);
        const uint32_t moveAndClose = (1U << 2) | (1U << 5);
        for (const bool onTop : {true, false, true}) {
            Desktop::setStaysOnTop(clock.get(), onTop);
            if (m_habits.setsAbove)
                QTRY_COMPARE_WITH_TIMEOUT(m_other.hasState(before, "_NET_WM_STATE_ABOVE"), onTop, kWaitMs);
            QCOMPARE(wid(*clock), before);
            QVERIFY(m_other.managedAndShown(before));
            const auto motif = m_other.property(before, "_MOTIF_WM_HINTS");
            QVERIFY(motif && motif->size() >= 3);
            QCOMPARE(motif->at(1), moveAndClose);
            QCOMPARE(motif->at(2), 0U);
        }
    }

    // Another program resizes the window; the size is taken back, each time.
    void foreignSizeTakenBack()
    {
        const QSize own(160, 90);
        const QSize foreign(300, 200);
        auto clock = launchedClock({QPoint(100, 100), own});
        QVERIFY2(clock, "the clock launched");
        ForeignSizes sizes;
        // A second apart each: a program's repeats, not a window manager's
        // answer at once.
        qint64 now = 0;
        for (int repeat = 0; repeat < 3; ++repeat) {
            m_other.resize(wid(*clock), foreign);
            if (!m_habits.resizesPastSizeHints) {
                QVERIFY(m_other.windowManagerCaughtUp());
                QCOMPARE(m_other.rootRect(wid(*clock)).size(), own);
                continue;
            }
            // The size Qt has: a resize event may still carry an older one.
            QTRY_COMPARE_WITH_TIMEOUT(clock->size(), foreign, kWaitMs);
            QCOMPARE(sizes.foreignSize(foreign, now += 1000), ForeignSizes::Verdict::TakeBack);
            clock->setGeometry(QRect(clock->pos(), own));
            QTRY_COMPARE_WITH_TIMEOUT(m_other.rootRect(wid(*clock)).size(), own, kWaitMs);
            // Qt has taken in the window system's report of it too: the
            // time comes after it on the same connection.
            QVERIFY(serverTime(clock.get()) != 0);
        }
    }

    // Where the window manager puts the window asked for at a place on its
    // first map, and after a later move; the window ends at the place asked.
    void framePlacement()
    {
        const QPoint wanted(300, 250);
        const QSize size(160, 90);
        FramePlacement placement;
        auto clock = launchedClock({placement.request(wanted), size});
        QVERIFY2(clock, "the clock launched");
        const QMargins frame = Desktop::frameExtents(clock.get());
        if (m_habits.framesFirstMap) {
            // As the clock does, once the report has reached Qt.
            const QPoint framed = wanted + QPoint(frame.left(), frame.top());
            QTRY_COMPARE_WITH_TIMEOUT(clock->pos(), framed, kWaitMs);
            QCOMPARE(standsAt(clock.get()), framed);
            QVERIFY(placement.framedAtAskedPlace(wanted, framed, frame));
            clock->setGeometry(QRect(placement.request(wanted), size));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(standsAt(clock.get()), wanted, kWaitMs);
            QVERIFY(!placement.framedAtAskedPlace(wanted, wanted, frame));
        }
        QTRY_COMPARE_WITH_TIMEOUT(standsAt(clock.get()), wanted, kWaitMs);

        const QPoint later(500, 300);
        clock->setGeometry(QRect(placement.request(later), size));
        QTRY_COMPARE_WITH_TIMEOUT(standsAt(clock.get()), later, kWaitMs);
        QVERIFY(!placement.framedAtAskedPlace(later, later, frame));
    }
};

QTEST_MAIN(TestX11Desktop)
#include "tst_x11_desktop.moc"
