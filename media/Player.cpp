#include "media/Player.h"

#include "media/AlsaOutput.h"
#include "media/PulseOutput.h"
#include "media/SoundFile.h"
#include "platform/files/UntrustedFile.h"

#include <QFile>

#include <array>
#include <climits>
#include <cstdio>

#include <unistd.h>

namespace {

// The file's own name, also for the one the clock handed over as our
// standard input, so that the message names what the user chose.
QByteArray shownName(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name != MediaHelper::kOpenedFile)
        return name;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlink("/proc/self/fd/0", target.data(), target.size() - 1);
    return length > 0 ? QByteArray(target.data(), length) : name;
}

void tell(const QString &path, const char *reason)
{
    std::fprintf(stderr, "%s: cannot play %s: %s\n", MediaHelper::kExecutableName, shownName(path).constData(),
                 reason);
}

} // namespace

namespace Player {

MediaHelper::PlayEnd play(const QString &path)
{
    // Read whole, so that a file swapped for a FIFO or a device after the
    // check never reaches the decoder.
    std::optional<QByteArray> bytes = UntrustedFile::readRegularFile(path, UntrustedFile::kMaxMediaBytes);
    if (!bytes) {
        tell(path, "not a readable file within the size limit");
        return MediaHelper::PlayEnd::Unplayable;
    }
    const std::unique_ptr<SoundFile> sound = SoundFile::open(*std::move(bytes));
    if (!sound) {
        tell(path, "not a sound that can be decoded");
        return MediaHelper::PlayEnd::Unplayable;
    }
    const auto end = std::chrono::steady_clock::now() + kPlayLimit;
    if (PulseOutput::play(*sound, end) || AlsaOutput::play(*sound, end))
        return MediaHelper::PlayEnd::Heard;
    tell(path, "neither a sound server nor a sound device answers");
    return MediaHelper::PlayEnd::NoOutput;
}

} // namespace Player
