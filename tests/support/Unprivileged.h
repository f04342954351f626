#pragma once

#include <QString>

// Cases whose fault shows only without root's privileges (root reads and
// writes any file) run as the user nobody when the test runs as root, as CI
// does: the case runs again in a copy of this test executable under setpriv.
namespace Unprivileged {

[[nodiscard]] bool isRoot();

// Runs function (with its data row tag) of this executable as nobody; returns
// an empty string when it passed, else what the run printed.
[[nodiscard]] QString runCase(const QString &function, const QString &tag);

} // namespace Unprivileged
