#pragma once

#include <QByteArray>
#include <QString>

// Replacing a file so that it is always either the old or the new one whole,
// whenever the process is killed: a temporary file beside it, written and
// synced, renamed over it, then the folder synced.
namespace AtomicFile {

// Replaces path (the file a symbolic link there points to) with bytes; a new
// file is readable and writable by the user alone (0600), an existing one
// keeps its own mode, and one without write permission for this process is
// not replaced (EACCES). Returns 0, or the errno of the step that failed; the
// old file is then untouched and no temporary file is left.
[[nodiscard]] int replace(const QString &path, const QByteArray &bytes);

// Removes the temporary files that replace() left for path when its process
// was killed. Those still being written by a live process are left alone.
void removeLeftovers(const QString &path);

// Whether fileName is the name of one of replace()'s temporary files for a
// file named targetName: ".<target>.<8 letters or digits>.pikora-new".
[[nodiscard]] bool isTemporaryName(const QString &fileName, const QString &targetName);

} // namespace AtomicFile
