#include "PulseStreamDevice.h"

#include "platform/DebugOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace tesmira::platform
{
namespace
{
// Starting a stream: done on the audio thread, never on the window's.
constexpr std::chrono::milliseconds kStartTimeout{1000};

// Lock held: an operation of ours whose callback must not run any more (it would find us gone).
void CancelOperation(pa_operation*& operation)
{
    if (operation == nullptr)
        return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}
} // namespace

std::unique_ptr<PulseStreamDevice> PulseStreamDevice::Open(std::shared_ptr<PulseConnection> connection,
                                                           const std::string& deviceName, Direction direction,
                                                           const WaveDeviceFormat& format,
                                                           AutoResetEvent& completion, std::string& error)
{
    if (!format.IsSupported())
    {
        error = "format refused";
        return nullptr;
    }
    std::unique_ptr<PulseStreamDevice> device(
        new PulseStreamDevice(std::move(connection), direction, format, completion));
    if (!device->ConnectStream(deviceName, error))
        return nullptr;
    device->StartDeviceThread();
    return device;
}

PulseStreamDevice::PulseStreamDevice(std::shared_ptr<PulseConnection> connection, Direction direction,
                                     const WaveDeviceFormat& format, AutoResetEvent& completion)
    : BlockQueueDevice(direction, format, completion), m_connection(std::move(connection)),
      m_captured(std::size_t{format.BytesPerSecond()} * kCaptureQueueSeconds, format.FrameBytes()),
      m_suspended(format.samplesPerSec)
{
    // libpulse's thread, woken for each piece the server sends or asks for, fills or plays the blocks
    // itself: the device thread sleeps through a recording or a playback.
    MoveOnBackendThread();
}

DeviceLoss PulseStreamDevice::Loss() const
{
    const DeviceLoss loss = m_loss.load();
    return loss != DeviceLoss::None ? loss : BlockQueueDevice::Loss();
}

int PulseStreamDevice::PatienceMs() const
{
    return kServerPatienceMs;
}

SilencedStretches PulseStreamDevice::Silenced() const
{
    platform::MutexLock lock(m_mutex);
    return m_suspended.Total();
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
    if (m_stream.Get() == nullptr)
        return;
    CancelDrainLocked();
    CancelStartFlushLocked();
    m_stream.CloseLocked(*m_connection);
}

bool PulseStreamDevice::ConnectStream(const std::string& deviceName, std::string& error)
{
    const bool capture = GetDirection() == Direction::Capture;
    PulseConnection::Lock lock(*m_connection);
    // The context is held for the whole set-up: the open's wait lets the lock go, and a reconnection
    // on another thread meanwhile must not free what this stream is made on.
    const PulseConnection::ContextRef held(m_connection->ContextLocked());
    pa_context* context = held.get();
    if (context == nullptr)
    {
        error = "not connected to the sound server";
        return false;
    }
    if (m_connection->IsUnansweredLocked())
    {
        error = "the sound server does not answer";
        return false;
    }
    PulseServerStream::Request request;
    request.name = capture ? "Recording" : "Playback";
    request.device = deviceName;
    request.capture = capture;
    request.layout = capture ? PulseRecordLayout(Format(), kFragmentMs)
                             : PulsePlaybackLayout(Format(), kPlaybackBufferMs, kFragmentMs);
    if (m_stream.OpenLocked(*m_connection, context, request, *this, error) !=
        PulseServerStream::OpenResult::Ready)
        return false;
    m_deviceIndex = pa_stream_get_device_index(m_stream.Get());
    m_lost = false;
    m_loss = DeviceLoss::None;
    m_connection->WatchLocked(this);
    return true;
}

void PulseStreamDevice::OnStreamFailed(bool serverGone)
{
    MarkLost(serverGone ? DeviceLoss::ServerGone : DeviceLoss::Removed,
             serverGone ? "the sound server went away" : "the sound server ended the stream");
}

void PulseStreamDevice::OnStreamReadable()
{
    ReadFromServer();
}

void PulseStreamDevice::OnStreamSuspended(bool suspended)
{
    OnSuspendedChanged(suspended);
}

void PulseStreamDevice::OnStreamWritable()
{
    m_connection->OnMainloopThread();
    PlayQueuedLocked();
}

void PulseStreamDevice::MarkLost(DeviceLoss loss, const std::string& why)
{
    if (m_lost.exchange(true))
        return;
    m_loss = loss;
    OutputDebugText("sound server " +
                    std::string(GetDirection() == Direction::Capture ? "capture" : "playback") +
                    " device lost: " + why + "\n");
    WakeDeviceThread();
}

void PulseStreamDevice::OnServerDeviceRemoved(bool source, std::uint32_t index)
{
    if (source == (GetDirection() == Direction::Capture) && index == m_deviceIndex)
        MarkLost(DeviceLoss::Removed, "its device was removed");
}

void PulseStreamDevice::ReadFromServer()
{
    m_connection->OnMainloopThread();
    m_connection->HeardFromServerLocked();
    const unsigned char silence = Format().bitsPerSample == 8 ? 0x80 : 0;
    for (;;)
    {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(m_stream.Get(), &data, &bytes) < 0 || bytes == 0)
            break;
        std::size_t dropped = 0;
        {
            platform::MutexLock lock(m_mutex);
            // A hole (data null) is sound the server lost: it stays in the file as silence, so the
            // time line holds.
            if (m_capturing)
                dropped = m_captured.Push(data, bytes, silence);
        }
        pa_stream_drop(m_stream.Get());
        if (dropped > 0)
            OutputDebugText("sound server capture: nobody takes the sound; " + std::to_string(dropped) +
                            " bytes of the oldest dropped\n");
    }
    MoveCaptured();
}

void PulseStreamDevice::MoveCaptured()
{
    {
        platform::MutexLock lock(m_mutex);
        // While the source is suspended, its silence keeps the time line as the clock passes.
        PushSuspendedSilence(false);
    }
    FillArrived(
        [this](char* data, std::size_t bytes)
        {
            platform::MutexLock lock(m_mutex);
            return m_captured.Take(data, bytes);
        });
}

void PulseStreamDevice::OnBlocksWanted()
{
    if (GetDirection() == Direction::Capture)
    {
        MoveCaptured();
        return;
    }
    PulseConnection::Lock lock(*m_connection);
    PlayQueuedLocked();
}

void PulseStreamDevice::PlayQueuedLocked()
{
    bool refused = false;
    PlayRequested(
        [&](const char* data, std::size_t bytes) REQUIRES(m_connection->Mainloop()) -> std::size_t
        {
            if (m_lost || m_stream.Get() == nullptr || refused)
                return 0;
            const std::size_t writable = pa_stream_writable_size(m_stream.Get());
            const std::size_t frameBytes = Format().FrameBytes();
            if (writable == static_cast<std::size_t>(-1) || writable < frameBytes)
                return 0;
            std::size_t count = std::min(bytes, writable);
            count -= count % frameBytes;
            if (pa_stream_write(m_stream.Get(), data, count, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            {
                refused = true;
                return 0;
            }
            // Sound written after a drain began is not covered by it.
            CancelDrainLocked();
            m_drained = false;
            return count;
        });
    // Told once the queue's lock is let go: the loss wakes the device thread, which takes it.
    if (refused)
        MarkLost(DeviceLoss::ServerGone, "the sound server refused a write");
}

std::chrono::milliseconds PulseStreamDevice::ArrivalTick() const
{
    // A suspended source sends nothing: its silence is looked at again after a fragment's time.
    platform::MutexLock lock(m_mutex);
    return m_suspended.Active() ? std::chrono::milliseconds(kFragmentMs) : std::chrono::milliseconds{0};
}

bool PulseStreamDevice::DeviceGone() const
{
    if (!m_lost)
        return false;
    if (GetDirection() == Direction::Playback)
        return true;
    // Everything taken before the loss goes into the blocks first.
    platform::MutexLock lock(m_mutex);
    return m_captured.Size() == 0;
}

void PulseStreamDevice::OnSuspendedChanged(bool suspended)
{
    {
        platform::MutexLock lock(m_mutex);
        // A suspension seen while not capturing (a corked stream's idle source) is no part of the
        // recording; one that began while capturing ends here, or at the pause.
        if (suspended && m_capturing)
            m_suspended.Begin(SuspendedSilence::Clock::now());
        else if (!suspended)
            PushSuspendedSilence(true);
    }
    OutputDebugText(std::string("sound server capture: the source was ") +
                    (suspended ? "suspended" : "resumed") + "\n");
    // The device thread keeps the time of a suspension (ArrivalTick); a resumption's last silence goes
    // into the blocks now.
    WakeDeviceThread();
    MoveCaptured();
}

void PulseStreamDevice::PushSuspendedSilence(bool ending)
{
    // A lost device gives no more silence: it must come to its end.
    if (!m_suspended.Active() || (!ending && m_lost))
        return;
    const auto now = SuspendedSilence::Clock::now();
    const std::uint64_t frames = ending ? m_suspended.End(now) : m_suspended.TakeDue(now);
    if (frames > 0)
        m_captured.Push(nullptr, static_cast<std::size_t>(frames) * Format().FrameBytes(),
                        Format().bitsPerSample == 8 ? 0x80 : 0);
}

bool PulseStreamDevice::CorkLocked(bool cork, std::chrono::milliseconds timeout)
{
    return m_connection->FinishLocked(pa_stream_cork(m_stream.Get(), cork ? 1 : 0, nullptr, nullptr),
                                      timeout);
}

void PulseStreamDevice::CancelStartFlushLocked()
{
    CancelOperation(m_startFlush);
}

void PulseStreamDevice::CancelDrainLocked()
{
    CancelOperation(m_drain);
}

bool PulseStreamDevice::OnStart()
{
    PulseConnection::Lock lock(*m_connection);
    if (m_stream.Get() == nullptr || m_lost)
        return false;
    // Sound the server kept from before the start (PipeWire goes on capturing into a corked stream's
    // buffer; a paused recording's stream was corked with sound on its way) is not part of this
    // recording. The flush and the uncork go out together, and sound counts from the flush's answer
    // on: the server sends its sound and its answers in order on the one connection, so whatever
    // reaches us before that answer is old. What is still in the local ring came before a pause and
    // stays.
    CancelStartFlushLocked();
    m_startFlush = pa_stream_flush(
        m_stream.Get(),
        [](pa_stream*, int, void* data)
        {
            auto* self = static_cast<PulseStreamDevice*>(data);
            platform::MutexLock queueLock(self->m_mutex);
            self->m_capturing = true;
        },
        this);
    if (m_startFlush == nullptr)
        return false;
    return CorkLocked(false, kStartTimeout);
}

bool PulseStreamDevice::OnStop()
{
    {
        platform::MutexLock lock(m_mutex);
        m_capturing = false;
        // A suspension counts up to the pause; whatever follows is no part of the recording.
        PushSuspendedSilence(true);
    }
    PulseConnection::Lock lock(*m_connection);
    CancelStartFlushLocked();
    // Stop and the Reset after it share one deadline: a server that leaves the cork unanswered is
    // not asked again (PulseConnection), so the engine's wait for its threads is never outlasted.
    return m_stream.Get() != nullptr && !m_lost && CorkLocked(true, PulseConnection::kRequestTimeout);
}

bool PulseStreamDevice::OnReset()
{
    if (GetDirection() == Direction::Capture)
    {
        const bool stopped = OnStop();
        platform::MutexLock lock(m_mutex);
        m_captured.Clear();
        return stopped;
    }
    PulseConnection::Lock lock(*m_connection);
    if (m_stream.Get() == nullptr || m_lost)
        return true;
    CancelDrainLocked();
    m_drained = false;
    // What the server still holds is dropped: Stop is heard at once.
    return m_connection->FinishLocked(pa_stream_flush(m_stream.Get(), nullptr, nullptr),
                                      PulseConnection::kRequestTimeout);
}

bool PulseStreamDevice::OnPlayedOut()
{
    if (GetDirection() == Direction::Capture)
        return true;
    PulseConnection::Lock lock(*m_connection);
    if (m_stream.Get() == nullptr || m_lost || m_drained)
        return true;
    if (m_drain == nullptr)
    {
        // Draining also starts a stream that never reached its start level (a very short file).
        m_drain = pa_stream_drain(
            m_stream.Get(),
            [](pa_stream*, int, void* data)
            {
                auto* self = static_cast<PulseStreamDevice*>(data);
                self->m_connection->OnMainloopThread();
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
    if (m_stream.Get() == nullptr)
        return true;
    bool played = true;
    if (playOut && !m_lost && !m_drained)
    {
        CancelDrainLocked();
        played = m_connection->FinishLocked(pa_stream_drain(m_stream.Get(), nullptr, nullptr),
                                            std::chrono::milliseconds(kPlaybackBufferMs) +
                                                PulseConnection::kRequestTimeout);
    }
    DisconnectLocked();
    return played;
}

} // namespace tesmira::platform
