#pragma once

#include <QString>

#include <optional>

// The XDG base directories. A relative value of a variable is ignored, as the
// base-directory rules say; every path given is absolute.
namespace XdgPaths {

// Removes a relative XDG_CONFIG_HOME, XDG_CACHE_HOME or XDG_RUNTIME_DIR from the process's
// environment, so that Qt and the programs the clock starts ignore it too.
// Call before the QApplication exists.
void dropRelative();

// $HOME when it is absolute, else the home folder of the user database;
// nothing when neither gives one.
[[nodiscard]] std::optional<QString> home();

// $XDG_CONFIG_HOME, else home()/.config; nothing without either.
[[nodiscard]] std::optional<QString> configHome();

// Points this process's XDG_CONFIG_HOME at a place that holds nothing, so
// that the toolkit and the libraries it loads (logging rules, fontconfig)
// never wait on a config folder that does not answer. Call before the
// QApplication exists, after the settings file's path is known.
void leaveConfigHome();

// $XDG_CACHE_HOME, else home()/.cache; nothing without either.
[[nodiscard]] std::optional<QString> cacheHome();

// Makes the folder and the missing folders above it, each new one readable
// by the user alone (0700, whatever the umask), as the base-directory rules
// ask; folders already there keep their modes. True when path is a folder
// afterwards.
[[nodiscard]] bool makeFolder(const QString &path);

// $XDG_RUNTIME_DIR when it is set, absolute and a folder.
[[nodiscard]] std::optional<QString> runtimeDir();

} // namespace XdgPaths
