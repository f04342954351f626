#pragma once

#include <QByteArray>
#include <QString>

// File names as the file system holds them: bytes, mostly UTF-8, but a name
// from an old archive or disk may be Shift_JIS or EUC-JP. Qt decodes every
// name as UTF-8 and turns each byte it cannot read into U+FFFD, which names
// no file. Here a byte that is not part of valid UTF-8 travels as the lone
// surrogate U+DC00 + byte (as Python's "surrogateescape"), so the text reads
// as Qt's wherever the name is valid UTF-8 and gives back the very bytes.
namespace FileName {

[[nodiscard]] QString decode(const QByteArray &native);
[[nodiscard]] QByteArray encode(const QString &name);

// True when the name holds no byte that UTF-8 cannot read: as text (the
// settings file, an argument) it still names the file.
[[nodiscard]] bool isText(const QString &name);

// The name as the user sees it: U+FFFD for each byte that cannot be shown.
[[nodiscard]] QString shown(const QString &name);

} // namespace FileName
