#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

// Which of Qt's platforms the clock runs on, decided before the application
// object exists, so that a desktop without a usable display ends with a
// message and status 1 instead of Qt's abort.
namespace DisplayPlatform {

// The outcome of the choice.
struct Choice {
    // The platform Qt is to start ("xcb", "wayland", or what the user chose;
    // empty: Qt's own default).
    QByteArray platform;
    // The line to tell on stderr when the clock cannot start.
    std::optional<std::string> failure;
    // QT_QPA_PLATFORM was set for Qt by the choice.
    bool setForQt = false;
    // How the user chose the platform ("QT_QPA_PLATFORM", "-platform");
    // empty when the clock chose it.
    QByteArray chosenWith;

    // Puts QT_QPA_PLATFORM back as the user had it, so that programs started
    // from the clock see the user's environment. Call once the application
    // exists.
    void restoreEnvironment() const;
};

// An X display that answers is used (XWayland on a Wayland session: only
// there can the clock place its window and keep it on top); without one, a
// Wayland display is used natively. A platform the user chose with
// QT_QPA_PLATFORM or -platform is kept. The choice reaches Qt through
// QT_QPA_PLATFORM.
[[nodiscard]] Choice choose(int argc, char **argv);

// While it lives, a failure of Qt to start its platform (a plugin that is
// missing or cannot be loaded, a display that went away) ends the process
// with one line on stderr and status 1 instead of Qt's abort; what Qt said
// on the way is folded into that line. Make it just before the application
// object and end it right after.
class StartFailureHandler {
public:
    explicit StartFailureHandler(const Choice &choice);
    ~StartFailureHandler();
    StartFailureHandler(const StartFailureHandler &) = delete;
    StartFailureHandler &operator=(const StartFailureHandler &) = delete;

private:
    struct HeldMessage {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    // The one line that tells why the platform did not start.
    [[nodiscard]] std::string failureLine() const;

    QtMessageHandler m_previous = nullptr;
    QByteArray m_platform;
    QByteArray m_chosenWith;
    QList<HeldMessage> m_held;
};

// Says once on stderr what the desktop does not let the clock do (on
// Wayland: place its window, keep it on top).
void tellLimits();

} // namespace DisplayPlatform
