#pragma once

#include <QString>

// Where the program's own files lie.
namespace ProgramFolder {

// The folder that holds the executables (the clock and its media helper).
[[nodiscard]] QString executables();

// The program folder: where the help and the alarm sound lie, where the
// dialogs open and relative names resolve. The installed program's data
// folder (<prefix>/share/pikora), else the executables' folder, as in the
// build tree.
[[nodiscard]] QString path();

} // namespace ProgramFolder
