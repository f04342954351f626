#pragma once

#include <QByteArray>

#include <sndfile.h>

#include <memory>

// A sound file decoded by libsndfile from its bytes in memory, read as
// interleaved 32-bit float samples.
class SoundFile
{
public:
    // nullptr when libsndfile cannot read the bytes or they hold no frames.
    [[nodiscard]] static std::unique_ptr<SoundFile> open(QByteArray bytes);

    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;
    ~SoundFile();

    [[nodiscard]] int channels() const { return m_info.channels; }
    [[nodiscard]] int rate() const { return m_info.samplerate; }

    // Decodes up to `frames` frames into samples; the frames decoded, 0 at the
    // end of the sound or at a decoding error.
    [[nodiscard]] qsizetype read(float *samples, qsizetype frames);

private:
    explicit SoundFile(QByteArray bytes);
    // libsndfile's virtual I/O over m_bytes; data is the SoundFile.
    static sf_count_t length(void *data);
    static sf_count_t seek(sf_count_t offset, int whence, void *data);
    static sf_count_t readBytes(void *buffer, sf_count_t count, void *data);
    static sf_count_t tell(void *data);

    // libsndfile's virtual I/O reads through this object, so it stays put.
    QByteArray m_bytes;
    sf_count_t m_position = 0;
    SF_INFO m_info{};
    SNDFILE *m_file = nullptr;
};
