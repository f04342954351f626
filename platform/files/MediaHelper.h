#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The media helper is a program of ours beside the clock's executable. It
// plays a sound or decodes a picture in a short-lived process of its own, so
// the media libraries and untrusted files never reach the clock process:
//   pikora-media play FILE      plays a WAV and exits when it has ended
//   pikora-media picture FILE   writes the part of the picture that can show
// The clock opens the file itself and hands it over as the helper's standard
// input, FILE being kOpenedFile: the helper reads the very file that was
// checked, whatever its name's bytes.
namespace MediaHelper {

inline constexpr auto kExecutableName = "pikora-media";
inline constexpr auto kPlayMode = "play";
inline constexpr auto kPictureMode = "picture";
inline constexpr auto kOpenedFile = "/dev/stdin";

// How a play ended, as the helper's exit status: heard to its end, a file that
// cannot be decoded or played, or no sound output to play it on (neither a
// sound server nor a sound device).
enum class PlayEnd : int { Heard = 0, Unplayable = 1, NoOutput = 3 };

// Nothing of a background picture beyond this part can ever show: it is the
// client area of the biggest window.
inline constexpr QSize kPictureKeep{275, 116};

// A decoded picture travels as a 12-byte header (magic, width, height, each a
// native-endian 32-bit number) followed by width x height ARGB32 pixels.
inline constexpr qsizetype kPictureHeaderBytes = 12;
inline constexpr qsizetype kMaxPictureBytes =
    kPictureHeaderBytes + qsizetype{kPictureKeep.width()} * kPictureKeep.height() * 4;

// The helper in the folder of the clock's executables.
[[nodiscard]] QString executablePath(const QString &executableFolder);

// image is at most kPictureKeep.
[[nodiscard]] QByteArray encodePicture(const QImage &image);
// nullopt unless data is exactly one well-formed picture within kPictureKeep.
[[nodiscard]] std::optional<QImage> decodePicture(const QByteArray &data);

} // namespace MediaHelper
