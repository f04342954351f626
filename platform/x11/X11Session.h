#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <functional>

class QWidget;

// The program's X connection as platform/ uses it: the atoms, interned once
// in one round trip, and the time of the user's latest action. Lives with the
// application object; there is none off X11.
class X11Session final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Atom : std::size_t {
        WmState,
        WmProtocols,
        WmDeleteWindow,
        NetWmState,
        NetWmStateSkipTaskbar,
        NetWmStateSkipPager,
        NetWmStateSticky,
        NetWmDesktop,
        NetCurrentDesktop,
        NetWmWindowType,
        NetWmWindowTypeUtility,
        MotifWmHints,
        NetSupported,
        NetActiveWindow,
        NetWmUserTime,
        NetWmUserTimeWindow,
        NetRequestFrameExtents,
        NetFrameExtents,
        NetWmPid,
        NetWmName,
        NetWmIconName,
        NetSupportingWmCheck,
        NetStartupId,
        Utf8String,
        ServerTimeProbe,
        Count
    };

    // How the user's latest action reached the program, as an activation
    // request (_NET_ACTIVE_WINDOW) gives its source.
    enum class Source : uint32_t {
        Application = 1, // input the program received, with its X time
        TrayRequest = 2, // a request of the tray host over D-Bus: the source of pagers and taskbars
    };

    // The session, made at the first call; nullptr when the program does not
    // run on an X display.
    [[nodiscard]] static X11Session *instance();

    [[nodiscard]] xcb_connection_t *connection() const { return m_connection; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }
    [[nodiscard]] xcb_atom_t atom(Atom atom) const { return m_atoms.at(static_cast<std::size_t>(atom)); }

    // The tray host asked for something over D-Bus on the user's behalf: the
    // actions that follow come from it until the program receives input.
    void hostRequested();
    [[nodiscard]] Source latestSource() const { return m_source; }
    // The X time of the latest input (a press or release of a button or a
    // key); 0 before any.
    [[nodiscard]] xcb_timestamp_t latestInputTime() const { return m_inputTime; }

    // The id of the launch's startup notification (DESKTOP_STARTUP_ID, or
    // else XDG_ACTIVATION_TOKEN); empty when the program was started without.
    [[nodiscard]] const QByteArray &launchId() const { return m_launchId; }

    // Calls `done` once, when the window is first mapped after this call.
    // Nothing is called when the window is gone by then.
    void whenMapped(QWidget *window, std::function<void()> done);

    // Calls `done` with the X server's current time, learnt from a property
    // change on `window` (it must select property changes, as Qt's windows
    // do). Nothing is called when the window is gone by then.
    void withServerTime(QWidget *window, std::function<void(xcb_timestamp_t)> done);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    X11Session(xcb_connection_t *connection, xcb_window_t root);
    void mapped(xcb_window_t window);
    // Answers the time requests of the window whose property change is the
    // server's report of its time; false for any other property change.
    bool timeReported(const xcb_property_notify_event_t &event);

    struct TimeRequest {
        xcb_window_t window;
        QPointer<QWidget> widget;
        std::function<void(xcb_timestamp_t)> done;
    };

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::array<xcb_atom_t, static_cast<std::size_t>(Atom::Count)> m_atoms{};
    Source m_source = Source::Application;
    xcb_timestamp_t m_inputTime = 0;
    QList<TimeRequest> m_timeRequests;
    struct MapRequest {
        xcb_window_t window;
        QPointer<QWidget> widget;
        std::function<void()> done;
    };
    QList<MapRequest> m_mapRequests;
    QByteArray m_launchId;
};
