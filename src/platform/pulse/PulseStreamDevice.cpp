#include "PulseStreamDevice.h"

#include "platform/DebugOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace tesmira::platform
{
namespace
{
constexpr std::chrono::milliseconds kWait{20};
constexpr std::chrono::milliseconds kOpenTimeout{3000};

// The server converts whatever the stream carries to what its device plays or records.
pa_sample_format_t SampleFormatOf(const WaveDeviceFormat& format)
{
    switch (format.bitsPerSample)
    {
    case 8:
        return PA_SAMPLE_U8;
    case 24:
        return PA_SAMPLE_S24LE;
    case 32:
        return format.floatSamples ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S32LE;
    default:
        return PA_SAMPLE_S16LE;
    }
}

std::uint32_t BytesFor(const WaveDeviceFormat& format, unsigned milliseconds)
{
    const std::uint64_t frames = std::uint64_t{format.samplesPerSec} * milliseconds / 1000;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(frames, 1) * format.FrameBytes());
}
} // namespace

std::unique_ptr<PulseStreamDevice> PulseStreamDevice::Open(std::shared_ptr<PulseConnection> connection,
                                                           const std::string& deviceName, Direction direction,
                                                           const WaveDeviceFormat& format, AutoResetEvent& completion,
                                                           std::string& error)
{
    if (!format.IsSupported())
    {
        error = "format refused";
        return nullptr;
    }
    std::unique_ptr<PulseStreamDevice> device(new PulseStreamDevice(std::move(connection), direction, format, completion));
    if (!device->ConnectStream(deviceName, error))
        return nullptr;
    device->StartDeviceThread();
    return device;
}

PulseStreamDevice::PulseStreamDevice(std::shared_ptr<PulseConnection> connection, Direction direction,
                                     const WaveDeviceFormat& format, AutoResetEvent& completion)
    : BlockQueueDevice(direction, format, completion), m_connection(std::move(connection))
{
}

PulseStreamDevice::~PulseStreamDevice()
{
    StopDeviceThread();
    PulseConnection::Lock lock(*m_connection);
    DisconnectLocked();
}

void PulseStreamDevice::DisconnectLocked()
{
    m_connection->UnwatchLocked(this);
    if (m_stream == nullptr)
        return;
    CancelDrainLocked();
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

bool PulseStreamDevice::ConnectStream(const std::string& deviceName, std::string& error)
{
    const bool capture = GetDirection() == Direction::Capture;
    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->ContextLocked();
    if (context == nullptr)
    {
        error = "not connected to the sound server";
        return false;
    }
    const WaveDeviceFormat& format = Format();
    pa_sample_spec spec{};
    spec.format = SampleFormatOf(format);
    spec.rate = format.samplesPerSec;
    spec.channels = static_cast<std::uint8_t>(format.channels);
    pa_channel_map map{};
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    if (!pa_sample_spec_valid(&spec))
    {
        error = "format refused by the sound server";
        return false;
    }
    m_stream = pa_stream_new(context, capture ? "Recording" : "Playback", &spec, &map);
    if (m_stream == nullptr)
    {
        error = pa_strerror(pa_context_errno(context));
        return false;
    }
    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream* stream, void* data) {
            auto* self = static_cast<PulseStreamDevice*>(data);
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                self->MarkLost("the sound server ended the stream");
            self->m_connection->SignalLocked();
        },
        this);
    if (capture)
        pa_stream_set_read_callback(
            m_stream, [](pa_stream*, std::size_t, void* data) { static_cast<PulseStreamDevice*>(data)->ReadFromServer(); },
            this);
    else
        pa_stream_set_write_callback(
            m_stream, [](pa_stream*, std::size_t, void* data) { static_cast<PulseStreamDevice*>(data)->Wake(); }, this);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // The stream stays on its device: a device that goes away is a lost device, never a silent move
    // to another microphone or loudspeaker.
    int flags = PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY;
    int result;
    if (capture)
    {
        attributes.fragsize = BytesFor(format, kFragmentMs);
        result = pa_stream_connect_record(m_stream, deviceName.c_str(), &attributes,
                                          static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED));
    }
    else
    {
        attributes.tlength = BytesFor(format, kPlaybackBufferMs);
        attributes.minreq = BytesFor(format, kFragmentMs);
        // Sound starts once one fragment is there, so a short file is not held back.
        attributes.prebuf = attributes.minreq;
        result = pa_stream_connect_playback(m_stream, deviceName.c_str(), &attributes,
                                            static_cast<pa_stream_flags_t>(flags), nullptr, nullptr);
    }
    if (result < 0)
    {
        error = pa_strerror(pa_context_errno(context));
        DisconnectLocked();
        return false;
    }
    m_connection->WaitLocked(
        [this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kOpenTimeout);
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
    {
        error = deviceName + ": " + pa_strerror(pa_context_errno(context));
        DisconnectLocked();
        return false;
    }
    m_deviceIndex = pa_stream_get_device_index(m_stream);
    m_lost = false;
    m_connection->WatchLocked(this);
    return true;
}

void PulseStreamDevice::MarkLost(const std::string& why)
{
    if (m_lost.exchange(true))
        return;
    OutputDebugText("sound server " + std::string(GetDirection() == Direction::Capture ? "capture" : "playback") +
                    " device lost: " + why + "\n");
    Wake();
}

void PulseStreamDevice::OnServerDeviceRemoved(bool source, std::uint32_t index)
{
    if (source == (GetDirection() == Direction::Capture) && index == m_deviceIndex)
        MarkLost("its device was removed");
}

void PulseStreamDevice::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_wakeSerial;
    }
    m_wake.notify_all();
}

void PulseStreamDevice::ReadFromServer()
{
    const std::size_t limit = std::size_t{Format().BytesPerSecond()} * kCaptureQueueSeconds;
    for (;;)
    {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            break;
        {
            std::lock_guard lock(m_mutex);
            if (m_capturing)
            {
                // A hole (data null) is sound the server lost: it stays in the file as silence, so
                // the time line holds.
                const std::size_t at = m_captured.size();
                m_captured.resize(at + bytes);
                if (data != nullptr)
                    std::memcpy(m_captured.data() + at, data, bytes);
                else
                    std::memset(m_captured.data() + at, Format().bitsPerSample == 8 ? 0x80 : 0, bytes);
                const std::size_t waiting = m_captured.size() - m_capturedRead;
                if (waiting > limit)
                {
                    std::size_t dropped = waiting - limit;
                    dropped -= dropped % Format().FrameBytes();
                    m_capturedRead += dropped;
                    OutputDebugText("sound server capture: nobody takes the sound; oldest dropped\n");
                }
            }
            ++m_wakeSerial;
        }
        pa_stream_drop(m_stream);
    }
    m_wake.notify_all();
}

BlockQueueDevice::TransferResult PulseStreamDevice::Transfer(char* data, std::size_t bytes, std::size_t& moved)
{
    return GetDirection() == Direction::Capture ? TakeCaptured(data, bytes, moved) : WritePlayback(data, bytes, moved);
}

BlockQueueDevice::TransferResult PulseStreamDevice::TakeCaptured(char* data, std::size_t bytes, std::size_t& moved)
{
    std::unique_lock lock(m_mutex);
    if (m_captured.size() == m_capturedRead)
    {
        // Everything taken before the loss goes into the blocks first.
        if (m_lost)
            return TransferResult::Lost;
        const std::uint64_t serial = m_wakeSerial;
        m_wake.wait_for(lock, kWait, [&] { return m_wakeSerial != serial; });
        if (m_captured.size() == m_capturedRead)
            return TransferResult::Waited;
    }
    std::size_t take = std::min(bytes, m_captured.size() - m_capturedRead);
    take -= take % Format().FrameBytes();
    std::memcpy(data, m_captured.data() + m_capturedRead, take);
    m_capturedRead += take;
    if (m_capturedRead == m_captured.size())
    {
        m_captured.clear();
        m_capturedRead = 0;
    }
    else if (m_capturedRead > m_captured.size() / 2)
    {
        m_captured.erase(m_captured.begin(), m_captured.begin() + static_cast<std::ptrdiff_t>(m_capturedRead));
        m_capturedRead = 0;
    }
    moved = take;
    return TransferResult::Moved;
}

BlockQueueDevice::TransferResult PulseStreamDevice::WritePlayback(const char* data, std::size_t bytes,
                                                                  std::size_t& moved)
{
    std::uint64_t serial;
    {
        std::lock_guard lock(m_mutex);
        serial = m_wakeSerial;
    }
    {
        PulseConnection::Lock lock(*m_connection);
        if (m_lost || m_stream == nullptr)
            return TransferResult::Lost;
        const std::size_t writable = pa_stream_writable_size(m_stream);
        const std::size_t frameBytes = Format().FrameBytes();
        if (writable != static_cast<std::size_t>(-1) && writable >= frameBytes)
        {
            std::size_t count = std::min(bytes, writable);
            count -= count % frameBytes;
            if (pa_stream_write(m_stream, data, count, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            {
                MarkLost("the sound server refused a write");
                return TransferResult::Lost;
            }
            // Sound written after a drain began is not covered by it.
            CancelDrainLocked();
            m_drained = false;
            moved = count;
            return TransferResult::Moved;
        }
    }
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, kWait, [&] { return m_wakeSerial != serial; });
    return TransferResult::Waited;
}

bool PulseStreamDevice::CorkLocked(bool cork)
{
    return m_connection->FinishLocked(pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr),
                                      PulseConnection::kRequestTimeout);
}

void PulseStreamDevice::CancelDrainLocked()
{
    if (m_drain == nullptr)
        return;
    pa_operation_cancel(m_drain);
    pa_operation_unref(m_drain);
    m_drain = nullptr;
}

bool PulseStreamDevice::OnStart()
{
    PulseConnection::Lock lock(*m_connection);
    if (m_stream == nullptr || m_lost)
        return false;
    // Sound the server kept from before the start (PipeWire goes on capturing into a corked stream's
    // buffer) is not part of this recording: it is flushed, and whatever of it reaches us while the
    // flush is under way is dropped because nobody is capturing yet. The lock is held from there to
    // the uncork, so no old sound arrives in between.
    m_connection->FinishLocked(pa_stream_flush(m_stream, nullptr, nullptr), PulseConnection::kRequestTimeout);
    {
        std::lock_guard queueLock(m_mutex);
        m_captured.clear();
        m_capturedRead = 0;
        m_capturing = true;
    }
    return CorkLocked(false);
}

bool PulseStreamDevice::OnStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_capturing = false;
    }
    PulseConnection::Lock lock(*m_connection);
    return m_stream != nullptr && !m_lost && CorkLocked(true);
}

bool PulseStreamDevice::OnReset()
{
    if (GetDirection() == Direction::Capture)
    {
        const bool stopped = OnStop();
        std::lock_guard lock(m_mutex);
        m_captured.clear();
        m_capturedRead = 0;
        return stopped;
    }
    PulseConnection::Lock lock(*m_connection);
    if (m_stream == nullptr || m_lost)
        return true;
    CancelDrainLocked();
    m_drained = false;
    // What the server still holds is dropped: Stop is heard at once.
    return m_connection->FinishLocked(pa_stream_flush(m_stream, nullptr, nullptr), PulseConnection::kRequestTimeout);
}

bool PulseStreamDevice::OnPlayedOut()
{
    if (GetDirection() == Direction::Capture)
        return true;
    PulseConnection::Lock lock(*m_connection);
    if (m_stream == nullptr || m_lost || m_drained)
        return true;
    if (m_drain == nullptr)
    {
        // Draining also starts a stream that never reached its start level (a very short file).
        m_drain = pa_stream_drain(
            m_stream,
            [](pa_stream*, int, void* data) {
                auto* self = static_cast<PulseStreamDevice*>(data);
                self->m_drained = true;
                self->m_connection->SignalLocked();
            },
            this);
        if (m_drain == nullptr)
            return true;
    }
    return m_drained;
}

bool PulseStreamDevice::OnClose(bool playOut)
{
    PulseConnection::Lock lock(*m_connection);
    if (m_stream == nullptr)
        return true;
    bool played = true;
    if (playOut && !m_lost && !m_drained)
    {
        CancelDrainLocked();
        played = m_connection->FinishLocked(pa_stream_drain(m_stream, nullptr, nullptr),
                                            std::chrono::milliseconds(kPlaybackBufferMs) + PulseConnection::kRequestTimeout);
    }
    DisconnectLocked();
    return played;
}

} // namespace tesmira::platform
