#pragma once

#include <string>

// The program's own options. They are read before the application object
// exists, so they work without a display; each ends the program at once.
namespace CommandLine {

enum class Action { StartClock, Help, Version, AutostartOn, AutostartOff, AutostartStatus, Usage };

struct Request {
    Action action = Action::StartClock;
    std::string problem; // for Usage: what was not understood
};

// Reads argv without changing it: Qt's own options (-platform, -display, ...)
// are left for QApplication and start the clock.
[[nodiscard]] Request parse(int argc, const char *const *argv);

// Carries out a request other than StartClock and returns the exit status.
[[nodiscard]] int execute(const Request &request);

} // namespace CommandLine
