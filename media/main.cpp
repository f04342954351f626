// pikora-media: the clock's media helper (see platform/MediaHelper.h).
#include "platform/files/MediaHelper.h"
#include "media/PictureFile.h"
#include "media/Player.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define PIKORA_MEDIA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIKORA_MEDIA_SANITIZED 1
#endif
#endif

namespace {

// Enough for the largest picture decoded whole, with the file itself beside
// it, for libjpeg's buffers of a progressive JPEG of 12000 x 9000 pixels
// (about 330 MB), and for the sound libraries.
constexpr rlim_t kDataLimitBytes = rlim_t{768} * 1024 * 1024;
// A picture decoded whole (GIF, BMP, an interlaced PNG) may take this much:
// the data limit less the largest file and the decoders' own buffers.
constexpr int kWholePictureMegabytes = 640;
// The processor time a picture may take: a 12000 x 9000 progressive JPEG of
// a photo's detail takes under 2 s. Counted as CPU time, so that a slow or
// busy machine still shows it; the clock's wall-clock bound is far longer.
constexpr rlim_t kPictureSeconds = 5;

void limitResources()
{
    // A decoder that crashes on a hostile file leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#ifndef PIKORA_MEDIA_SANITIZED
    // A file that asks the decoder for more memory fails in its allocation.
    // AddressSanitizer maps terabytes of shadow memory, so a sanitizer build
    // runs without this limit.
    const rlimit data{kDataLimitBytes, kDataLimitBytes};
    ::setrlimit(RLIMIT_DATA, &data);
#endif
}

// Past the limit the kernel ends the decoder with SIGXCPU (no core file).
void limitPictureTime()
{
    const rlimit cpu{kPictureSeconds, kPictureSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // Qt's own limit is far below the data limit: it would refuse a GIF of
    // 8000 x 6000 pixels that fits.
    QImageReader::setAllocationLimit(kWholePictureMegabytes);
}

bool writeAll(const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The helper never outlives the clock that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    limitResources();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s play|picture FILE\n", MediaHelper::kExecutableName);
        return 2;
    }
    const bool picture = std::strcmp(argv[1], MediaHelper::kPictureMode) == 0;
    const bool play = std::strcmp(argv[1], MediaHelper::kPlayMode) == 0;
    if (!picture && !play) {
        std::fprintf(stderr, "%s: unknown mode %s\n", MediaHelper::kExecutableName, argv[1]);
        return 2;
    }
    const QString path = QFile::decodeName(argv[2]);
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);

    if (picture) {
        limitPictureTime();
        const std::optional<QImage> image = PictureFile::load(path, MediaHelper::kPictureKeep);
        return image && writeAll(MediaHelper::encodePicture(*image)) ? 0 : 1;
    }
    return int(Player::play(path));
}
