/*
 * Opens one playback or record stream on the sound server, waits until it is ready or has failed,
 * and hands its later events to the owner's PulseStreamEvents. OpenLocked creates the stream,
 * HookAndConnect sets the callbacks and connects, and CloseLocked undoes both, also after a failed
 * open. The callbacks hold a raw pointer to this object, so it must stay at its address while the
 * stream is open. The owner has to call CloseLocked before destroying it.
 */
#include "PulseServerStream.h"

#include <pulse/pulseaudio.h>

#include <cassert>

namespace tesmira::platform
{
namespace
{
pa_sample_format_t SampleFormatOf(PulseSampleFormat format)
{
    switch (format)
    {
    case PulseSampleFormat::U8:
        return PA_SAMPLE_U8;
    case PulseSampleFormat::S24LE:
        return PA_SAMPLE_S24LE;
    case PulseSampleFormat::S32LE:
        return PA_SAMPLE_S32LE;
    case PulseSampleFormat::Float32LE:
        return PA_SAMPLE_FLOAT32LE;
    case PulseSampleFormat::S16LE:
        break;
    }
    return PA_SAMPLE_S16LE;
}

// libpulse reads fragsize for record streams only, and tlength, prebuf and minreq for playback
// only, so one layout serves both directions.
pa_buffer_attr BufferOf(const PulseStreamLayout& layout)
{
    pa_buffer_attr attributes{};
    attributes.maxlength = layout.maxlength;
    attributes.tlength = layout.tlength;
    attributes.prebuf = layout.prebuf;
    attributes.minreq = layout.minreq;
    attributes.fragsize = layout.fragsize;
    return attributes;
}
} // namespace

PulseServerStream::~PulseServerStream()
{
    // Its owner closes it under the mainloop lock, which a destructor cannot take.
    assert(m_stream == nullptr);
}

// ConnectRefused means that the connect call itself failed at once; a bad format, a failed
// creation, a stream that fails later and a timeout all give Failed. Each failure leaves the text
// in error and no stream behind.
PulseServerStream::OpenResult PulseServerStream::OpenLocked(PulseConnection& connection, pa_context* context,
                                                            const Request& request, PulseStreamEvents& events,
                                                            std::string& error)
{
    assert(m_stream == nullptr);
    pa_sample_spec spec{};
    spec.format = SampleFormatOf(request.layout.sampleFormat);
    spec.rate = request.layout.rate;
    spec.channels = request.layout.channels;
    pa_channel_map map{};
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    if (!pa_sample_spec_valid(&spec))
    {
        error = "format refused by the sound server";
        return OpenResult::Failed;
    }
    m_stream = pa_stream_new(context, request.name, &spec, &map);
    if (m_stream == nullptr)
    {
        error = pa_strerror(pa_context_errno(context));
        return OpenResult::Failed;
    }
    // Both pointers must be set before connecting, because the callbacks use them unchecked.
    m_connection = &connection;
    m_events = &events;
    if (!HookAndConnect(request))
    {
        error = pa_strerror(pa_context_errno(context));
        CloseLocked(connection);
        return OpenResult::ConnectRefused;
    }
    pa_stream* stream = m_stream;
    // A failed stream also ends the wait, so settled means only that an outcome came in time; the
    // state is read again below to tell which.
    const bool settled = connection.WaitLocked(
        [stream]
        {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kOpenTimeout);
    if (!settled)
        connection.LeftUnansweredLocked();
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
    {
        // The text is taken before CloseLocked, whose disconnect can change the context's last
        // error.
        error = request.device + ": " +
                (settled ? std::string(pa_strerror(pa_context_errno(context)))
                         : "the sound server did not set the stream up within " +
                               std::to_string(kOpenTimeout.count()) + " ms");
        CloseLocked(connection);
        return OpenResult::Failed;
    }
    return OpenResult::Ready;
}

bool PulseServerStream::HookAndConnect(const Request& request)
{
    // Set before the connect call so that no state change is missed. A stream that fails while
    // still opening is therefore reported twice: through OnStreamFailed and by OpenLocked's
    // result.
    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream* stream, void* data)
        {
            auto* self = static_cast<PulseServerStream*>(data);
            self->m_connection->OnMainloopThread();
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            {
                // The server kills a stream whose device goes away (it may not move); a context that
                // failed with it is the server itself gone.
                pa_context* streamContext = pa_stream_get_context(stream);
                self->m_events->OnStreamFailed(streamContext == nullptr ||
                                               !PA_CONTEXT_IS_GOOD(pa_context_get_state(streamContext)));
            }
            // Wakes the wait in OpenLocked, which then checks the new state.
            self->m_connection->SignalLocked();
        },
        this);
    const pa_buffer_attr attributes = BufferOf(request.layout);
    const int flags = PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY;
    if (!request.capture)
    {
        pa_stream_set_write_callback(
            m_stream,
            [](pa_stream*, std::size_t, void* data)
            { static_cast<PulseServerStream*>(data)->m_events->OnStreamWritable(); },
            this);
        return pa_stream_connect_playback(m_stream, request.device.c_str(), &attributes,
                                          static_cast<pa_stream_flags_t>(flags), nullptr, nullptr) >= 0;
    }
    pa_stream_set_read_callback(
        m_stream,
        [](pa_stream*, std::size_t, void* data)
        { static_cast<PulseServerStream*>(data)->m_events->OnStreamReadable(); },
        this);
    pa_stream_set_suspended_callback(
        m_stream,
        [](pa_stream* stream, void* data) {
            static_cast<PulseServerStream*>(data)->m_events->OnStreamSuspended(
                pa_stream_is_suspended(stream) > 0);
        },
        this);
    // A record stream starts corked and delivers nothing until its owner uncorks it; the playback
    // stream above is connected without that flag.
    return pa_stream_connect_record(m_stream, request.device.c_str(), &attributes,
                                    static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED)) >= 0;
}

// Does nothing when no stream is open, so a second call is harmless.
void PulseServerStream::CloseLocked(PulseConnection& /*connection*/)
{
    if (m_stream == nullptr)
        return;
    // The callbacks go first: disconnecting ends the stream, and the state callback would report
    // that to the owner as a failure.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    // A stream that has already failed or ended has nothing left to disconnect; only the reference
    // is dropped.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_events = nullptr;
}

} // namespace tesmira::platform
