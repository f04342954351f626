#pragma once

#include <QString>

#include <optional>

// The XDG base directories. A relative value of a variable is ignored, as the
// base-directory rules say; every path given is absolute.
namespace XdgPaths {

// Removes a relative XDG_CONFIG_HOME or XDG_RUNTIME_DIR from the process's
// environment, so that Qt and the programs the clock starts ignore it too.
// Call before the QApplication exists.
void dropRelative();

// $XDG_CONFIG_HOME, else $HOME/.config.
[[nodiscard]] QString configHome();

// Makes the folder and the missing folders above it, each new one readable
// by the user alone (0700, whatever the umask), as the base-directory rules
// ask; folders already there keep their modes. True when path is a folder
// afterwards.
[[nodiscard]] bool makeFolder(const QString &path);

// $XDG_RUNTIME_DIR when it is set, absolute and a folder.
[[nodiscard]] std::optional<QString> runtimeDir();

} // namespace XdgPaths
