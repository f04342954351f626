/*
 * Plays one sound file by building a GStreamer pipeline, running it and waiting on its bus for the
 * outcome. The pipeline is assembled in two stages: makePipeline links what it can beforehand, and
 * linkAudio closes the gap between decoder and converter once the stream is known. The library is
 * started before the first element is made and shut down after the pipeline has been released.
 */
#include "media/Player.h"

#include "platform/files/FileCheck.h"
#include "platform/files/MediaHelper.h"

#include <QFile>

#include <gst/gst.h>

#include <cstdio>
#include <memory>

namespace {

// Elements, buses and pads are all GstObjects, so one deleter taking void * serves the three;
// messages are not, and need their own.
struct ObjectUnref {
    void operator()(void *object) const { gst_object_unref(object); }
};
struct MessageUnref {
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
using Pipeline = std::unique_ptr<GstElement, ObjectUnref>;
using Bus = std::unique_ptr<GstBus, ObjectUnref>;
using Pad = std::unique_ptr<GstPad, ObjectUnref>;
using Message = std::unique_ptr<GstMessage, MessageUnref>;

void tell(const QString &path, const char *reason)
{
    std::fprintf(stderr, "%s: cannot play %s: %s\n", MediaHelper::kExecutableName, QFile::encodeName(path).constData(),
                 reason);
}

// decodebin adds its output once it knows the stream: the first audio stream
// goes to the converter, anything else stays unlinked.
void linkAudio(GstElement *, GstPad *pad, gpointer converter)
{
    // This call returns a new reference, which Pad gives back; the pad argument is only borrowed
    // from the signal, so it is not wrapped.
    const Pad input(gst_element_get_static_pad(static_cast<GstElement *>(converter), "sink"));
    if (gst_pad_is_linked(input.get()))
        return;
    // A pad has no current caps before a format is negotiated; the query then tells what it could
    // carry.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    // Empty or ANY caps hold no structure, so the size is checked before the first one is read.
    const bool audio = gst_caps_get_size(caps) > 0
        && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
    gst_caps_unref(caps);
    if (audio)
        gst_pad_link(pad, input.get());
}

// file ! decodebin ! audioconvert ! audioresample ! autoaudiosink; nullptr
// when a plug-in is missing.
Pipeline makePipeline(const QString &path)
{
    Pipeline pipeline(gst_pipeline_new(nullptr));
    // A new pipeline carries a floating reference; sinking it makes the smart pointer a real
    // owner.
    gst_object_ref_sink(pipeline.get());
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement *converter = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resampler = gst_element_factory_make("audioresample", nullptr);
    GstElement *sink = gst_element_factory_make("autoaudiosink", nullptr);
    bool complete = true;
    // Elements that were made are added even if another is missing, so that the pipeline frees
    // them on the early return.
    for (GstElement *element : {source, decoder, converter, resampler, sink}) {
        if (element)
            gst_bin_add(GST_BIN(pipeline.get()), element);
        else
            complete = false;
    }
    if (!complete || !gst_element_link(source, decoder) || !gst_element_link_many(converter, resampler, sink, nullptr))
        return nullptr;
    // The property keeps its own copy of the string, so the temporary may end with this statement.
    g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(linkAudio), converter);
    return pipeline;
}

void run(GstElement *pipeline, const QString &path)
{
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const Bus bus(gst_element_get_bus(pipeline));
    // The bus counts in nanoseconds: 10 minutes become 600,000,000,000.
    const auto limit = std::chrono::nanoseconds(Player::kPlayLimit).count();
    // The sink posts the end of the stream once the sound server has played it.
    const Message message(gst_bus_timed_pop_filtered(bus.get(), GstClockTime(limit),
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // The message is null when the time limit ran out, and the play then ends without a word.
    if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gst_message_parse_error(message.get(), &error, nullptr);
        tell(path, error->message);
        g_error_free(error);
    }
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
}

} // namespace

namespace Player {

bool play(const QString &path)
{
    if (!FileCheck::opensAsRegularFileWithin(path, FileCheck::kMaxMediaBytes))
        return false;
    gst_init(nullptr, nullptr);
    // The pipeline's scope ends with this if statement, ahead of gst_deinit, after which no
    // GStreamer call is allowed.
    if (const Pipeline pipeline = makePipeline(path))
        run(pipeline.get(), path);
    else
        tell(path, "a GStreamer plug-in is missing");
    gst_deinit();
    return true;
}

} // namespace Player
