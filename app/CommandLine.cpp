/*
 * Turns the command line into one request and carries it out. parse walks argv once, steps over
 * the options meant for Qt together with their values, and accepts at most one option of the
 * program's own; whatever it can't place becomes a Usage request that carries the offending text.
 * execute then prints the answer or changes the autostart entry through Autostart, and its return
 * value is the exit status. Nothing is printed or changed while parsing, so a bad argument late in
 * the line stops an earlier --autostart on from taking effect.
 */
#include "app/CommandLine.h"

#include "platform/storage/Autostart.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace CommandLine {

namespace {

// Exit statuses: 2 for arguments that were not understood, 1 for an autostart entry that could not
// be changed, so a calling script can tell them apart.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

// Options of QGuiApplication, QApplication and the xcb platform, without the
// leading dash, that take a value as the next argument or after '='.
constexpr std::array<std::string_view, 17> kQtValueOptions = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "title", "icon", "name", "visual", "style", "stylesheet",
    "qmljsdebugger"};
// These take no value, so parse reads the argument after one of them on its own.
constexpr std::array<std::string_view, 4> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb"};

constexpr std::string_view kHelp =
    "使い方 / Usage: pikora [オプション / option]\n"
    "\n"
    "  (なし / none)     時計を起動します\n"
    "                    starts the clock\n"
    "  --autostart on    ログイン時に時計を起動するようにします\n"
    "                    makes the clock start at login\n"
    "  --autostart off   ログイン時に起動しないようにします\n"
    "                    stops it from starting at login\n"
    "  --autostart       ログイン時に起動するかどうかを表示します\n"
    "                    tells whether it starts at login\n"
    "  -h, --help        この説明を表示します\n"
    "                    shows this help\n"
    "  -v, --version     名前と版を表示します\n"
    "                    shows the name and version\n"
    "\n"
    "Qt のオプション (-platform, -display など) は Qt に渡します。\n"
    "Qt's own options (-platform, -display and so on) go to Qt.\n";

// A Qt option, "-name", "--name" or "-name=value": its name and whether a
// value came with it.
std::optional<std::pair<std::string_view, bool>> qtOption(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return std::nullopt;
    // "-display=:1" gives the name "display" and true, "--reverse" gives "reverse" and false. A
    // bare "--" leaves an empty name, which is in neither list, so parse reports it as a usage
    // error.
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const bool known = std::find(kQtValueOptions.begin(), kQtValueOptions.end(), name) != kQtValueOptions.end() ||
                       std::find(kQtFlags.begin(), kQtFlags.end(), name) != kQtFlags.end();
    if (!known)
        return std::nullopt;
    return std::pair{name, equals != std::string_view::npos};
}

bool takesValue(std::string_view qtName)
{
    return std::find(kQtValueOptions.begin(), kQtValueOptions.end(), qtName) != kQtValueOptions.end();
}

Request usage(std::string problem)
{
    return {Action::Usage, std::move(problem)};
}

void printState()
{
    // Asks Autostart again instead of trusting the request, so after on or off the line tells the
    // state found then.
    if (const Autostart::State state = Autostart::state(); state.starts)
        std::printf("ログイン時に起動します / Pikora starts at login (%s)\n", state.entry.toStdString().c_str());
    else
        std::puts("ログイン時に起動しません / Pikora does not start at login");
}

int fail(const char *what, const QString &reason)
{
    std::fprintf(stderr, "pikora: %s %s: %s\n", what, Autostart::entryPath().toStdString().c_str(),
                 reason.toStdString().c_str());
    return kFailure;
}

} // namespace

Request parse(int argc, const char *const *argv)
{
    // Stays empty until one of the program's own options is met; Qt's options never set it.
    std::optional<Action> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::optional<Action> action;
        if (argument == "-h" || argument == "--help") {
            action = Action::Help;
        } else if (argument == "-v" || argument == "--version") {
            action = Action::Version;
        } else if (argument == "--autostart=on" || argument == "--autostart=off") {
            action = argument.ends_with("on") ? Action::AutostartOn : Action::AutostartOff;
        } else if (argument == "--autostart") {
            action = Action::AutostartStatus;
            // The next argument is taken as the value unless it starts with a dash: "--autostart
            // -platform xcb" asks for the state. An empty argument is taken too, and refused
            // below.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                const std::string_view value = argv[++i];
                if (value != "on" && value != "off")
                    return usage("--autostart " + std::string(value));
                action = value == "on" ? Action::AutostartOn : Action::AutostartOff;
            }
        } else if (const auto qt = qtOption(argument)) {
            // Steps over the value, so that "xcb" in "-platform xcb" isn't refused as unknown.
            // "-platform=xcb" has nothing to skip, and "-platform" as the last argument is an
            // error.
            if (takesValue(qt->first) && !qt->second && ++i >= argc)
                return usage(std::string(argument));
            continue;
        } else {
            return usage(std::string(argument));
        }
        // A second own option is refused even when it repeats the first, as in "-h -h".
        if (chosen)
            return usage(std::string(argument));
        chosen = action;
    }
    return {chosen.value_or(Action::StartClock), {}};
}

int execute(const Request &request)
{
    switch (request.action) {
    case Action::StartClock:
        break;
    case Action::Help:
        std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
        return 0;
    case Action::Version:
        std::puts("pikora " PIKORA_VERSION);
        return 0;
    case Action::AutostartOn:
        // A failure returns before printState, so standard output gets no state line then.
        if (const Outcome enabled = Autostart::enable(Autostart::launchName()); !enabled)
            return fail("自動起動の項目を書けませんでした / could not write the autostart entry", enabled.reason());
        printState();
        return 0;
    case Action::AutostartOff:
        if (const Outcome disabled = Autostart::disable(Autostart::launchName()); !disabled)
            return fail("自動起動の項目を消せませんでした / could not remove the autostart entry", disabled.reason());
        printState();
        return 0;
    case Action::AutostartStatus:
        printState();
        return 0;
    case Action::Usage:
        std::fprintf(stderr,
                     "pikora: 使えない引数です / unexpected argument: %s\n"
                     "使い方は pikora --help で / see pikora --help\n",
                     request.problem.c_str());
        return kUsageError;
    }
    return 0;
}

} // namespace CommandLine
