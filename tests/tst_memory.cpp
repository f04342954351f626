// Giving memory back after a window closed: the pages let go of are only
// those a later read can fault in again from their file.
#include "platform/Memory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t kSize = 64 * 1024;

// A file mapping, unmapped at the end.
struct Mapped {
    void *data = MAP_FAILED;
    std::size_t size = 0;
    ~Mapped()
    {
        if (data != MAP_FAILED)
            munmap(data, size);
    }
    [[nodiscard]] const char *bytes() const { return static_cast<const char *>(data); }
};

QByteArray pattern(char seed)
{
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (std::size_t i = 0; i < kSize; ++i)
        bytes[qsizetype(i)] = char(seed + char(i % 251));
    return bytes;
}

bool map(const QString &path, int prot, Mapped &out)
{
    const int fd = open(QFile::encodeName(path).constData(), prot & PROT_WRITE ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return false;
    out.size = kSize;
    out.data = mmap(nullptr, kSize, prot, MAP_PRIVATE, fd, 0);
    close(fd);
    return out.data != MAP_FAILED;
}

// Resident KiB of the mapping that starts at data.
int residentKib(const void *data)
{
    QFile smaps(u"/proc/self/smaps"_s);
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray start = QByteArray::number(quintptr(data), 16) + '-';
    bool inside = false;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        if (line.startsWith(start))
            inside = true;
        else if (inside && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').first().toInt();
    }
    return -1;
}

void giveBackNow()
{
    Memory::giveBackFreedSoon();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestMemory : public QObject {
    Q_OBJECT
private slots:
    // A read-only data file (a font, a cache), a private copy of a file the
    // program wrote to, and the heap: each keeps what it held.
    void contentSurvives()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray readOnlyBytes = pattern('a');
        const QByteArray writtenBytes = pattern('k');
        for (const auto &[name, bytes] : {std::pair{u"data.bin"_s, readOnlyBytes}, {u"copied.bin"_s, writtenBytes}}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }

        Mapped readOnly;
        QVERIFY(map(dir.filePath(u"data.bin"_s), PROT_READ, readOnly));
        QCOMPARE(QByteArray(readOnly.bytes(), qsizetype(kSize)), readOnlyBytes);

        // Written, then made read-only, as a loader does with relocations.
        Mapped copied;
        QVERIFY(map(dir.filePath(u"copied.bin"_s), PROT_READ | PROT_WRITE, copied));
        const QByteArray changed = pattern('z');
        std::memcpy(copied.data, changed.constData(), kSize);
        QCOMPARE(mprotect(copied.data, kSize, PROT_READ), 0);

        const auto heap = std::make_unique<QByteArray>(pattern('q'));

        QVERIFY(residentKib(readOnly.data) > 0);
        giveBackNow();
        QCOMPARE(residentKib(readOnly.data), 0);

        QCOMPARE(QByteArray(readOnly.bytes(), qsizetype(kSize)), readOnlyBytes);
        QCOMPARE(QByteArray(copied.bytes(), qsizetype(kSize)), changed);
        QCOMPARE(*heap, pattern('q'));
    }
};

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
