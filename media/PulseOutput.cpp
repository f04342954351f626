/*
 * Streams decoded sound to a PulseAudio server as float samples, driving libpulse's main loop by
 * hand in the calling thread. A play connects a context, opens a stream on it, writes chunks as
 * the server makes room and then drains, with its waits bounded by the deadline. A failure before
 * the stream is ready gives false with no frame read, so another output can still start the sound
 * from its beginning.
 */
#include "media/PulseOutput.h"

#include "media/SoundFile.h"
#include "platform/files/MediaHelper.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct MainloopFree {
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};
// Unref alone only drops this reference; the disconnect ends the connection whoever else still
// holds the context.
struct ContextEnd {
    void operator()(pa_context *context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct StreamEnd {
    void operator()(pa_stream *stream) const
    {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
struct OperationUnref {
    void operator()(pa_operation *operation) const { pa_operation_unref(operation); }
};
using Mainloop = std::unique_ptr<pa_mainloop, MainloopFree>;
using Context = std::unique_ptr<pa_context, ContextEnd>;
using Stream = std::unique_ptr<pa_stream, StreamEnd>;
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

constexpr qsizetype kChunkFrames = 4096;

// One play on a main loop of its own, run in this thread.
class Play
{
public:
    Play(SoundFile &sound, Clock::time_point end)
        : m_sound(sound)
        , m_end(end)
    {
    }

    [[nodiscard]] bool run()
    {
        if (!connect() || !openStream())
            return false;
        if (writeAll())
            drain();
        // Frames may be consumed by now, so even a play cut short counts as taken: another output
        // would start in the middle.
        return true;
    }

private:
    // One pass of the main loop, waiting at most until the end of the play;
    // false once that has passed or the loop failed.
    bool iterate()
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(m_end - Clock::now()).count();
        if (left <= 0)
            return false;
        // libpulse takes an int of microseconds, and a negative one would wait without limit.
        // INT_MAX is about 35 minutes; a longer wait just takes more passes.
        const int timeout = int(std::min<long long>(left, INT_MAX));
        return pa_mainloop_prepare(m_loop.get(), timeout) >= 0 && pa_mainloop_poll(m_loop.get()) >= 0
            && pa_mainloop_dispatch(m_loop.get()) >= 0;
    }

    template<typename Done>
    bool iterateUntil(Done done)
    {
        while (!done())
            if (!iterate())
                return false;
        return true;
    }

    bool connect()
    {
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Pikora");
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        m_context.reset(pa_context_new_with_proplist(pa_mainloop_get_api(m_loop.get()), nullptr, properties));
        // The context keeps its own copy of the properties.
        pa_proplist_free(properties);
        // Without a server the connection fails at once: the server is not
        // ours to start.
        if (!m_context || pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        const auto state = [this] { return pa_context_get_state(m_context.get()); };
        // A refused connection also ends the wait, so the state is read once more to tell it from
        // success.
        return iterateUntil([&] { return state() == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state()); })
            && state() == PA_CONTEXT_READY;
    }

    bool openStream()
    {
        // What the server takes: a rate up to PA_RATE_MAX, 1 to PA_CHANNELS_MAX channels.
        if (m_sound.rate() < 1 || m_sound.rate() > int(PA_RATE_MAX) || m_sound.channels() < 1
            || m_sound.channels() > int(PA_CHANNELS_MAX))
            return false;
        // The range check above keeps the casts exact: 258 channels would otherwise wrap to 2.
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(m_sound.rate()), uint8_t(m_sound.channels())};
        pa_channel_map map;
        pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
        m_stream.reset(pa_stream_new(m_context.get(), "alarm", &format, &map));
        if (!m_stream
            || pa_stream_connect_playback(m_stream.get(), nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            return false;
        return iterateUntil([this] { return streamState() != PA_STREAM_CREATING; }) && streamState() == PA_STREAM_READY;
    }

    // Hands the whole sound to the server as it asks for it; false when the
    // play ended before that.
    bool writeAll()
    {
        const size_t frameBytes = pa_frame_size(pa_stream_get_sample_spec(m_stream.get()));
        std::vector<float> buffer(size_t(kChunkFrames * m_sound.channels()));
        for (;;) {
            const size_t writable = pa_stream_writable_size(m_stream.get());
            if (writable == size_t(-1))
                return failed();
            // Below one whole frame the read would ask for 0 frames, and its 0 would pass for the
            // end of the sound.
            if (writable >= frameBytes) {
                // With stereo floats a frame is 8 bytes: 64000 writable bytes are room for 8000
                // frames, of which at most 4096 go now and the rest in later rounds.
                const qsizetype frames = m_sound.read(buffer.data(), std::min(qsizetype(writable / frameBytes), kChunkFrames));
                if (frames == 0)
                    return true;
                // With no free callback libpulse copies the data, so the buffer can be filled
                // again at once.
                if (pa_stream_write(m_stream.get(), buffer.data(), size_t(frames) * frameBytes, nullptr, 0,
                                    PA_SEEK_RELATIVE)
                    < 0)
                    return failed();
                continue;
            }
            // The server's requests for more arrive only while the loop runs. Reaching the
            // deadline here prints nothing.
            if (!iterate())
                return false;
            if (!PA_STREAM_IS_GOOD(streamState()))
                return failed();
        }
    }

    // Waits until the server has played everything written.
    void drain()
    {
        const Operation drained(pa_stream_drain(m_stream.get(), nullptr, nullptr));
        if (!drained) {
            failed();
            return;
        }
        // A stream that dies may not complete the drain, so its state ends the wait too; a
        // deadline passes silently.
        if (iterateUntil([&] {
                return pa_operation_get_state(drained.get()) != PA_OPERATION_RUNNING || !PA_STREAM_IS_GOOD(streamState());
            })
            && !PA_STREAM_IS_GOOD(streamState()))
            failed();
    }

    pa_stream_state_t streamState() const { return pa_stream_get_state(m_stream.get()); }

    bool failed() const
    {
        std::fprintf(stderr, "%s: sound server: %s\n", MediaHelper::kExecutableName,
                     pa_strerror(pa_context_errno(m_context.get())));
        return false;
    }

    SoundFile &m_sound;
    const Clock::time_point m_end;
    // Declared in the order they are made; they end in reverse.
    Mainloop m_loop{pa_mainloop_new()};
    Context m_context;
    Stream m_stream;
};

} // namespace

namespace PulseOutput {

bool play(SoundFile &sound, std::chrono::steady_clock::time_point end)
{
    // The temporary lives until run() has returned, so the connection is closed before the caller
    // goes on.
    return Play(sound, end).run();
}

} // namespace PulseOutput
