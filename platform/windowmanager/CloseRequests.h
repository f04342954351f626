#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <functional>

class QWidget;

// The window manager's close request (WM_DELETE_WINDOW) for one window,
// taken from the X connection before Qt sees it: Qt drops a close request
// for a window that a modal box or dialog blocks, and the clock must end
// all the same. Elsewhere than on X11 it does nothing.
class CloseRequests final : public QAbstractNativeEventFilter {
public:
    CloseRequests(QWidget *window, std::function<void()> onClose);
    ~CloseRequests() override;
    CloseRequests(const CloseRequests &) = delete;
    CloseRequests &operator=(const CloseRequests &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onClose;
    quint32 m_protocols = 0;    // the WM_PROTOCOLS atom
    quint32 m_deleteWindow = 0; // the WM_DELETE_WINDOW atom
};
