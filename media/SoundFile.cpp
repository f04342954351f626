/*
 * Lets libsndfile decode a byte array in memory through callbacks that act as a read-only file.
 * The seek and read callbacks share m_position and keep it between 0 and the byte count, so
 * neither can leave the array.
 */
#include "media/SoundFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::unique_ptr<SoundFile> SoundFile::open(QByteArray bytes)
{
    std::unique_ptr<SoundFile> sound(new SoundFile(std::move(bytes)));
    SF_VIRTUAL_IO io{&SoundFile::length, &SoundFile::seek, &SoundFile::readBytes, nullptr, &SoundFile::tell};
    // The callbacks already run during this call, with the object's address as their data, so the
    // object is made first.
    sound->m_file = sf_open_virtual(&io, SFM_READ, &sound->m_info, sound.get());
    if (!sound->m_file || sound->m_info.frames <= 0 || sound->m_info.channels <= 0 || sound->m_info.samplerate <= 0)
        return nullptr;
    return sound;
}

SoundFile::SoundFile(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

SoundFile::~SoundFile()
{
    if (m_file)
        sf_close(m_file);
}

qsizetype SoundFile::read(float *samples, qsizetype frames)
{
    return qsizetype(std::max<sf_count_t>(0, sf_readf_float(m_file, samples, frames)));
}

sf_count_t SoundFile::length(void *data)
{
    return static_cast<SoundFile *>(data)->m_bytes.size();
}

sf_count_t SoundFile::seek(sf_count_t offset, int whence, void *data)
{
    auto *sound = static_cast<SoundFile *>(data);
    const sf_count_t size = sound->m_bytes.size();
    const sf_count_t base = whence == SEEK_CUR ? sound->m_position : whence == SEEK_END ? size : 0;
    // Offsets come from the file's own headers: keep them within the bytes.
    if (offset > size || offset < -size)
        return -1;
    // The offset is bounded first so that this sum cannot overflow. With 100 bytes and position
    // 40, SEEK_CUR by 70 gives 110 and fails, leaving the position at 40.
    const sf_count_t position = base + offset;
    if (position < 0 || position > size)
        return -1;
    sound->m_position = position;
    return position;
}

sf_count_t SoundFile::readBytes(void *buffer, sf_count_t count, void *data)
{
    auto *sound = static_cast<SoundFile *>(data);
    // Near the end the read comes up short: 16 bytes asked at 90 of 100 give 10.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, sound->m_bytes.size() - sound->m_position);
    std::memcpy(buffer, sound->m_bytes.constData() + sound->m_position, size_t(n));
    sound->m_position += n;
    return n;
}

sf_count_t SoundFile::tell(void *data)
{
    return static_cast<SoundFile *>(data)->m_position;
}
