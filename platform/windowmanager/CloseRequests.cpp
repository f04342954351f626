/*
 * Filters native X events and runs a callback when the window manager asks the watched window to
 * close. The constructor installs the filter only with an X11 session and both atoms known;
 * otherwise the callback does not run. A matching message is consumed, and others pass on to Qt.
 */
#include "platform/windowmanager/CloseRequests.h"

#include "platform/x11/X11Session.h"

#include <QCoreApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <utility>

CloseRequests::CloseRequests(QWidget *window, std::function<void()> onClose)
    : m_window(window), m_onClose(std::move(onClose))
{
    const X11Session *x = X11Session::instance();
    if (!x)
        return;
    m_protocols = x->atom(X11Session::Atom::WmProtocols);
    m_deleteWindow = x->atom(X11Session::Atom::WmDeleteWindow);
    if (m_protocols != XCB_ATOM_NONE && m_deleteWindow != XCB_ATOM_NONE)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseRequests::~CloseRequests()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool CloseRequests::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client: 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // internalWinId gives 0 while there is no native window, where winId would create one.
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow ||
        client->window != static_cast<xcb_window_t>(m_window->internalWinId()))
        return false;
    m_onClose();
    return true;
}
