#include "media/AlsaOutput.h"

#include "media/SoundFile.h"
#include "platform/files/MediaHelper.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct PcmClose {
    void operator()(snd_pcm_t *pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmClose>;

constexpr qsizetype kChunkFrames = 4096;
// What the device holds ahead of the sound; a stopped play ends within it.
constexpr unsigned kLatencyMicroseconds = 500'000;

Pcm openDefault(const SoundFile &sound)
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    Pcm opened(pcm);
    // Resampling allowed: a device that cannot take the file's rate gets it
    // converted by ALSA's plug-in layer.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(sound.channels()),
                           unsigned(sound.rate()), 1, kLatencyMicroseconds)
        < 0)
        return nullptr;
    return opened;
}

// Writes all frames unless the device fails for good.
bool writeAll(snd_pcm_t *pcm, const float *samples, qsizetype frames, int channels)
{
    while (frames > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(frames));
        if (written < 0) {
            // An underrun or a suspended device starts again; anything else ends the play.
            if (snd_pcm_recover(pcm, int(written), 1) < 0) {
                std::fprintf(stderr, "%s: ALSA: %s\n", MediaHelper::kExecutableName, snd_strerror(int(written)));
                return false;
            }
            continue;
        }
        samples += written * channels;
        frames -= written;
    }
    return true;
}

void playOn(snd_pcm_t *pcm, SoundFile &sound, std::chrono::steady_clock::time_point end)
{
    std::vector<float> buffer(size_t(kChunkFrames * sound.channels()));
    while (std::chrono::steady_clock::now() < end) {
        const qsizetype frames = sound.read(buffer.data(), kChunkFrames);
        if (frames == 0)
            break;
        if (!writeAll(pcm, buffer.data(), frames, sound.channels()))
            return;
    }
    snd_pcm_drain(pcm);
}

} // namespace

namespace AlsaOutput {

bool play(SoundFile &sound, std::chrono::steady_clock::time_point end)
{
    bool opened = false;
    if (const Pcm pcm = openDefault(sound)) {
        opened = true;
        playOn(pcm.get(), sound, end);
    }
    // ALSA keeps the configuration it parsed until told to free it.
    snd_config_update_free_global();
    return opened;
}

} // namespace AlsaOutput
