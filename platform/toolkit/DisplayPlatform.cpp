#include "platform/toolkit/DisplayPlatform.h"

#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace DisplayPlatform {

namespace {

constexpr const char *kNoDisplay =
    "pikora: 表示できる画面がありません / no display to show the clock on "
    "(neither DISPLAY nor WAYLAND_DISPLAY names a display that answers)";
constexpr const char *kNoWaylandPlugin =
    "pikora: Qt の Wayland プラグインがありません。パッケージ qt6-wayland を入れてください / "
    "Qt's Wayland platform plugin is missing: install the package qt6-wayland";
constexpr const char *kWaylandPluginUnloadable =
    "pikora: Qt の Wayland プラグインを読み込めません。パッケージ qt6-wayland を入れ直してください / "
    "Qt's Wayland platform plugin cannot be loaded: reinstall the package qt6-wayland";

// The value of Qt's option "-name value" or "-name=value", if given.
std::optional<std::string_view> qtOption(int argc, char **argv, std::string_view name)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        if (!argument.starts_with('-') || argument.substr(1, name.size()) != name)
            continue;
        const std::string_view rest = argument.substr(1 + name.size());
        if (rest.empty() && i + 1 < argc)
            return std::string_view(argv[i + 1]);
        if (rest.starts_with('='))
            return rest.substr(1);
    }
    return std::nullopt;
}

// A connection to the X display that Qt would open answers.
bool xDisplayAnswers(std::optional<std::string_view> displayOption)
{
    const std::string name(displayOption.value_or(std::string_view{}));
    if (name.empty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket named by WAYLAND_DISPLAY takes a connection.
bool waylandDisplayAnswers()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    const QByteArray path = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address{};
    if (!path.startsWith('/') || static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy_n(path.constData(), path.size(), std::begin(address.sun_path));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a generic address
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

bool isWayland(const QByteArray &platform)
{
    return platform.startsWith("wayland");
}

// The platform's name without its options ("xcb:nograb" is "xcb").
QByteArray platformName(const QByteArray &choice)
{
    const qsizetype colon = choice.indexOf(':');
    return colon < 0 ? choice : choice.left(colon);
}

// The StartFailureHandler that is alive, for its message function: Qt's
// message handlers are plain functions.
StartFailureHandler *activeHandler = nullptr; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// What the user's environment names as the display of a kind, for the
// messages: "the X display :1", or that the variable is not set.
struct DisplayName {
    std::string name;    // empty: not named
    const char *variable; // DISPLAY, WAYLAND_DISPLAY, -display
    const char *kind;     // "X", "Wayland"
};

DisplayName xDisplayName(std::optional<std::string_view> displayOption)
{
    if (displayOption)
        return {std::string(*displayOption), "-display", "X"};
    return {qgetenv("DISPLAY").toStdString(), "DISPLAY", "X"};
}

DisplayName waylandDisplayName()
{
    return {qgetenv("WAYLAND_DISPLAY").toStdString(), "WAYLAND_DISPLAY", "Wayland"};
}

// The platform the user chose has no display that answers: the line names
// the choice, what is missing, and the display of the other kind when that
// one answers.
std::string chosenDisplayMissing(const QByteArray &platform, const char *chosenWith, const DisplayName &missing,
                                 const DisplayName &other, bool otherAnswers)
{
    const std::string choice = platform.toStdString();
    const std::string undo =
        std::string_view(chosenWith) == "-platform" ? "leave out -platform" : "unset QT_QPA_PLATFORM";
    std::string japanese = "pikora: " + std::string(chosenWith) + " で選ばれたプラットフォーム " + choice +
                           " の画面が応答しません。";
    japanese += otherAnswers ? other.kind + std::string(" の画面 ") + other.name + " は応答します"
                             : std::string("ほかに応答する画面もありません");
    std::string english = "no display to show the clock on with the platform " + choice + " chosen with " +
                          chosenWith + ": ";
    english += missing.name.empty() ? std::string(missing.variable) + " is not set"
                                    : "the " + std::string(missing.kind) + " display " + missing.name + " (" +
                                          missing.variable + ") does not answer";
    english += otherAnswers ? "; the " + std::string(other.kind) + " display " + other.name + " answers (" + undo +
                                  " to use it)"
                            : "; no other display answers either";
    return japanese + " / " + english;
}

} // namespace

Choice choose(int argc, char **argv)
{
    Choice choice;
    const std::optional<std::string_view> option = qtOption(argc, argv, "platform");
    const QByteArray chosen = option ? QByteArray(option->data(), static_cast<qsizetype>(option->size()))
                                     : qgetenv("QT_QPA_PLATFORM");
    const std::optional<std::string_view> display = qtOption(argc, argv, "display");
    if (!chosen.isEmpty()) {
        // A list of platforms to try is Qt's to walk; one platform can be
        // checked for its display here.
        choice.platform = chosen;
        choice.chosenWith = option ? "-platform" : "QT_QPA_PLATFORM";
        const QByteArray name = platformName(chosen);
        if (name == "xcb" && !xDisplayAnswers(display))
            choice.failure = chosenDisplayMissing(name, choice.chosenWith.constData(), xDisplayName(display),
                                                  waylandDisplayName(), waylandDisplayAnswers());
        else if (isWayland(name) && !waylandDisplayAnswers())
            choice.failure = chosenDisplayMissing(name, choice.chosenWith.constData(), waylandDisplayName(),
                                                  xDisplayName(display), xDisplayAnswers(display));
        return choice;
    }
    if (xDisplayAnswers(display))
        choice.platform = "xcb";
    else if (waylandDisplayAnswers())
        choice.platform = "wayland";
    else
        choice.failure = kNoDisplay;
    if (!choice.platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", choice.platform);
        choice.setForQt = true;
    }
    return choice;
}

void Choice::restoreEnvironment() const
{
    if (setForQt)
        qunsetenv("QT_QPA_PLATFORM");
}

StartFailureHandler::StartFailureHandler(const Choice &choice)
    : m_platform(platformName(choice.platform)), m_chosenWith(choice.chosenWith)
{
    // The message function finds this object as soon as it is installed.
    activeHandler = this;
    m_previous = qInstallMessageHandler(&StartFailureHandler::handle); // NOLINT(cppcoreguidelines-prefer-member-initializer)
}

StartFailureHandler::~StartFailureHandler()
{
    qInstallMessageHandler(m_previous);
    activeHandler = nullptr;
    // The platform started: its warnings are the user's to see.
    for (const HeldMessage &message : std::as_const(m_held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        m_previous(message.type, context, message.text);
    }
}

std::string StartFailureHandler::failureLine() const
{
    // Qt's plugin loader says whether the plugin was found at all.
    const bool found = std::any_of(m_held.cbegin(), m_held.cend(), [](const HeldMessage &message) {
        return message.text.contains(u"even though it was found"_s);
    });
    const std::string platform = m_platform.toStdString();
    std::string line;
    if (isWayland(m_platform))
        line = found ? kWaylandPluginUnloadable : kNoWaylandPlugin;
    else
        line = "pikora: Qt のプラットフォーム " + platform + " を始められません / Qt could not start the platform " + platform;
    if (!m_chosenWith.isEmpty())
        line += " (chosen with " + m_chosenWith.toStdString() + ")";
    // What Qt said on the way, as the reason, in the same line.
    QStringList said;
    for (const HeldMessage &message : m_held)
        said.append(message.text.simplified());
    if (!said.isEmpty())
        line += " [Qt: " + said.join(u"; "_s).toStdString() + "]";
    return line;
}

void StartFailureHandler::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    StartFailureHandler &handler = *activeHandler;
    if (type == QtFatalMsg) {
        // Qt could not start its platform: one line of ours, what Qt said
        // folded into it.
        const std::string line = handler.failureLine();
        std::fputs(line.c_str(), stderr);
        std::fputs("\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Held until the platform has started or failed: the plugin loader's
    // lines come in other categories than the platform's own.
    const std::string_view category = context.category ? context.category : "";
    handler.m_held.append({type, QByteArray(category.data(), static_cast<qsizetype>(category.size())), text});
}

void tellLimits()
{
    if (!isWayland(QGuiApplication::platformName().toLatin1()))
        return;
    std::fputs("pikora: Wayland ではコンポジターが時計の位置を決め、常に手前に表示は効きません / "
               "on Wayland the compositor decides where the clock stands, and it cannot be kept on top\n",
               stderr);
}

} // namespace DisplayPlatform
