#include "PulseFarEndDevice.h"

#include "platform/DebugOutput.h"
#include "platform/pulse/FarEndMix.h"
#include "platform/pulse/PulseStreamDevice.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <vector>

namespace tesmira::platform
{
namespace
{
constexpr std::chrono::milliseconds kWait{20};
constexpr unsigned kFarEndFragmentMs = 64;
constexpr std::chrono::milliseconds kStartTimeout{1000};

// Lock held: an operation of ours whose callback must not run any more (it would find us gone).
void CancelOperation(pa_operation*& operation)
{
    // Null is the usual case: no start was requested yet, or the flush was already cancelled.
    // Clearing the pointer below makes a second call harmless.
    if (operation == nullptr)
        return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}
} // namespace

std::unique_ptr<PulseFarEndDevice> PulseFarEndDevice::Open(std::shared_ptr<PulseConnection> connection,
                                                           const Sources& sources,
                                                           const WaveDeviceFormat& format,
                                                           AutoResetEvent& completion, std::string& error)
{
    if (!format.IsSupported() || format.floatSamples || format.bitsPerSample != 16)
    {
        error = "the far end is mixed in 16-bit samples only";
        return nullptr;
    }
    if (sources.speakerMonitor.empty())
    {
        error = sources.speakerSink + ": the sink has no monitor";
        return nullptr;
    }
    std::unique_ptr<PulseFarEndDevice> device(
        new PulseFarEndDevice(std::move(connection), format, sources.speakerSinkIndex, completion));
    {
        PulseConnection::Lock lock(*device->m_connection);
        // Held for the whole set-up: the waits let the lock go, and a reconnection on another thread
        // meanwhile must not free what the streams are made on.
        const PulseConnection::ContextRef held(device->m_connection->ContextLocked());
        if (held.get() == nullptr)
        {
            error = "not connected to the sound server";
            return nullptr;
        }
        if (device->m_connection->IsUnansweredLocked())
        {
            error = "the sound server does not answer";
            return nullptr;
        }
        if (!device->ConnectSideLocked(device->m_microphone, held.get(), sources.microphone, error) ||
            !device->ConnectSideLocked(device->m_farEnd, held.get(), sources.speakerMonitor, error))
        {
            device->DisconnectLocked();
            return nullptr;
        }
        device->m_connection->WatchLocked(device.get());
    }
    device->StartDeviceThread();
    return device;
}

PulseFarEndDevice::PulseFarEndDevice(std::shared_ptr<PulseConnection> connection,
                                     const WaveDeviceFormat& format, std::uint32_t speakerSinkIndex,
                                     AutoResetEvent& completion)
    : BlockQueueDevice(Direction::Capture, format, completion), m_connection(std::move(connection)),
      m_speakerSinkIndex(speakerSinkIndex),
      m_microphone(std::size_t{format.BytesPerSecond()} * PulseStreamDevice::kCaptureQueueSeconds,
                   format.FrameBytes(), format.samplesPerSec),
      m_farEnd(std::size_t{format.BytesPerSecond()} * PulseStreamDevice::kCaptureQueueSeconds,
               format.FrameBytes(), format.samplesPerSec)
{
    m_microphone.owner = this;
    m_farEnd.owner = this;
    m_farEnd.farEnd = true;
}

PulseFarEndDevice::~PulseFarEndDevice()
{
    // The device thread runs this class's overrides on its members, so it has to end before they
    // are destroyed.
    StopDeviceThread();
    PulseConnection::Lock lock(*m_connection);
    DisconnectLocked();
}

DeviceLoss PulseFarEndDevice::Loss() const
{
    // A loss seen on the streams takes precedence over what the base class reports.
    const DeviceLoss loss = m_loss.load();
    return loss != DeviceLoss::None ? loss : BlockQueueDevice::Loss();
}

int PulseFarEndDevice::PatienceMs() const
{
    return PulseStreamDevice::kServerPatienceMs;
}

SilencedStretches PulseFarEndDevice::Silenced() const
{
    platform::MutexLock lock(m_mutex);
    SilencedStretches total = m_microphone.suspended.Total();
    total += m_farEnd.suspended.Total();
    return total;
}

bool PulseFarEndDevice::ConnectSideLocked(Side& side, pa_context* context, const std::string& source,
                                          std::string& error)
{
    PulseServerStream::Request request;
    request.name = side.farEnd ? "Recording (far end)" : "Recording";
    request.device = source;
    request.capture = true;
    // Both sides in fragments of the same size, so neither waits long for the other: one block's
    // (64 ms). With the single stream's fragments of two blocks, a loaded PipeWire left one side of
    // the pair without sound for good (the other side's 30 s then filled up unmixed).
    request.layout = PulseRecordLayout(Format(), kFarEndFragmentMs);
    const PulseServerStream::OpenResult opened =
        side.stream.OpenLocked(*m_connection, context, request, side, error);
    // Of two sources, the one the server refused is named.
    if (opened == PulseServerStream::OpenResult::ConnectRefused)
        error = source + ": " + error;
    if (opened != PulseServerStream::OpenResult::Ready)
        return false;
    side.sourceIndex = pa_stream_get_device_index(side.stream.Get());
    return true;
}

void PulseFarEndDevice::DisconnectSideLocked(Side& side)
{
    if (side.stream.Get() == nullptr)
        return;
    CancelOperation(side.startFlush);
    side.stream.CloseLocked(*m_connection);
}

void PulseFarEndDevice::DisconnectLocked()
{
    m_connection->UnwatchLocked(this);
    DisconnectSideLocked(m_microphone);
    DisconnectSideLocked(m_farEnd);
}

void PulseFarEndDevice::Side::OnStreamFailed(bool serverGone)
{
    owner->MarkLost(serverGone ? DeviceLoss::ServerGone
                    : farEnd   ? DeviceLoss::FarEndRemoved
                               : DeviceLoss::Removed,
                    serverGone ? "the sound server went away" : "the sound server ended a stream");
}

void PulseFarEndDevice::Side::OnStreamReadable()
{
    owner->ReadFromServer(*this);
}

void PulseFarEndDevice::Side::OnStreamSuspended(bool suspended)
{
    owner->OnSuspendedChanged(*this, suspended);
}

void PulseFarEndDevice::MarkLost(DeviceLoss loss, const std::string& why)
{
    if (m_lost.exchange(true))
        return;
    m_loss = loss;
    OutputDebugText(std::string("sound server ") +
                    (loss == DeviceLoss::FarEndRemoved ? "far end" : "capture") + " device lost: " + why +
                    "\n");
    Wake();
}

void PulseFarEndDevice::OnServerDeviceRemoved(bool source, std::uint32_t index)
{
    if (source && m_microphone.stream.Get() != nullptr && index == m_microphone.sourceIndex)
        MarkLost(DeviceLoss::Removed, "the microphone's source was removed");
    else if ((source && m_farEnd.stream.Get() != nullptr && index == m_farEnd.sourceIndex) ||
             (!source && index == m_speakerSinkIndex))
        MarkLost(DeviceLoss::FarEndRemoved, "the loudspeaker was removed");
}

void PulseFarEndDevice::Wake()
{
    {
        platform::MutexLock lock(m_mutex);
        ++m_wakeSerial;
    }
    m_wake.notify_all();
}

void PulseFarEndDevice::ReadFromServer(Side& side)
{
    m_connection->OnMainloopThread();
    m_connection->HeardFromServerLocked();
    for (;;)
    {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(side.stream.Get(), &data, &bytes) < 0 || bytes == 0)
            break;
        std::size_t dropped = 0;
        {
            platform::MutexLock lock(m_mutex);
            // A hole (data null) is sound the server lost: silence in this side, so both sides keep
            // their time line.
            if (side.capturing)
            {
                dropped = side.captured.Push(data, bytes, 0);
            }
            else if (side.catchUp > 0)
            {
                const std::size_t taken = std::min(bytes, side.catchUp);
                dropped = side.captured.Push(data, taken, 0);
                side.catchUp -= taken;
            }
            ++m_wakeSerial;
        }
        pa_stream_drop(side.stream.Get());
        if (dropped > 0)
            OutputDebugText("sound server capture: nobody takes the sound; " + std::to_string(dropped) +
                            " bytes of the oldest dropped\n");
    }
    m_wake.notify_all();
}

void PulseFarEndDevice::OnSuspendedChanged(Side& side, bool suspended)
{
    {
        platform::MutexLock lock(m_mutex);
        // Only a suspension that begins while capturing is part of the recording (see PulseStreamDevice).
        if (suspended && side.capturing)
            side.suspended.Begin(SuspendedSilence::Clock::now());
        else if (!suspended)
            PushSuspendedSilence(side, true);
        ++m_wakeSerial;
    }
    OutputDebugText(std::string("sound server capture: the ") + (side.farEnd ? "far end's" : "microphone's") +
                    " source was " + (suspended ? "suspended" : "resumed") + "\n");
    m_wake.notify_all();
}

void PulseFarEndDevice::PushSuspendedSilence(Side& side, bool ending)
{
    // A lost device gives no more silence: it must come to its end.
    if (!side.suspended.Active() || (!ending && m_lost))
        return;
    const auto now = SuspendedSilence::Clock::now();
    const std::uint64_t frames = ending ? side.suspended.End(now) : side.suspended.TakeDue(now);
    // Whatever the side has in its ring came before the suspension, so the silence goes after it.
    if (frames > 0)
        side.captured.Push(nullptr, static_cast<std::size_t>(frames) * Format().FrameBytes(), 0);
}

BlockQueueDevice::TransferResult PulseFarEndDevice::Transfer(char* data, std::size_t bytes,
                                                             std::size_t& moved)
{
    platform::MutexLock lock(m_mutex);
    const auto ready = [this] { return std::min(m_microphone.captured.Size(), m_farEnd.captured.Size()); };
    // A side whose source is suspended keeps its time line with silence as the clock passes.
    const auto fillSuspended = [this]() REQUIRES(m_mutex)
    {
        PushSuspendedSilence(m_microphone, false);
        PushSuspendedSilence(m_farEnd, false);
    };
    fillSuspended();
    if (ready() == 0)
    {
        // Everything both sides delivered before the loss goes into the blocks first.
        if (m_lost)
            return TransferResult::Lost;
        const std::uint64_t serial = m_wakeSerial;
        m_wake.wait_for(lock.Native(), kWait, [&]() REQUIRES(m_mutex) { return m_wakeSerial != serial; });
        fillSuspended();
        if (ready() == 0)
            return TransferResult::Waited;
    }
    const std::size_t count = std::min(ready(), bytes);
    moved = m_microphone.captured.Take(data, count);
    if (m_farEndBlock.size() < moved)
        m_farEndBlock.resize(moved);
    m_farEnd.captured.Take(m_farEndBlock.data(), moved);
    lock.Unlock();
    MixFarEndBytes(reinterpret_cast<unsigned char*>(data), m_farEndBlock.data(), moved);
    return TransferResult::Moved;
}

pa_operation* PulseFarEndDevice::RequestStartLocked(Side& side)
{
    // Sound the server kept from before the start is not part of this recording: it counts from the
    // flush's answer on (the server answers and sends sound in order on the one connection).
    CancelOperation(side.startFlush);
    side.startFlush = pa_stream_flush(
        side.stream.Get(),
        [](pa_stream*, int, void* data)
        {
            auto& self = *static_cast<Side*>(data);
            platform::MutexLock queueLock(self.owner->m_mutex);
            self.capturing = true;
        },
        &side);
    if (side.startFlush == nullptr)
        return nullptr;
    return pa_stream_cork(side.stream.Get(), 0, nullptr, nullptr);
}

bool PulseFarEndDevice::OnStart()
{
    {
        // What the side that was behind at the pause never received is silence there.
        platform::MutexLock queueLock(m_mutex);
        for (Side* side : {&m_microphone, &m_farEnd})
        {
            if (side->catchUp > 0)
                side->captured.Push(nullptr, side->catchUp, 0);
            side->catchUp = 0;
        }
    }
    PulseConnection::Lock lock(*m_connection);
    if (m_microphone.stream.Get() == nullptr || m_farEnd.stream.Get() == nullptr || m_lost)
        return false;
    // Both requests go out before either answer is waited for: the two sides start together.
    pa_operation* microphone = RequestStartLocked(m_microphone);
    pa_operation* farEnd = RequestStartLocked(m_farEnd);
    const bool microphoneStarted = m_connection->FinishLocked(microphone, kStartTimeout);
    const bool farEndStarted = m_connection->FinishLocked(farEnd, kStartTimeout);
    return microphoneStarted && farEndStarted;
}

bool PulseFarEndDevice::OnStop()
{
    {
        platform::MutexLock lock(m_mutex);
        m_microphone.capturing = false;
        m_farEnd.capturing = false;
        // A suspension counts up to the pause, before the catching up is measured.
        PushSuspendedSilence(m_microphone, true);
        PushSuspendedSilence(m_farEnd, true);
        // The side that is behind may still take its sound from before the pause, up to where the
        // other one stopped; the one ahead takes nothing more.
        const std::size_t microphone = m_microphone.captured.Size();
        const std::size_t farEnd = m_farEnd.captured.Size();
        m_microphone.catchUp = farEnd > microphone ? farEnd - microphone : 0;
        m_farEnd.catchUp = microphone > farEnd ? microphone - farEnd : 0;
    }
    PulseConnection::Lock lock(*m_connection);
    CancelOperation(m_microphone.startFlush);
    CancelOperation(m_farEnd.startFlush);
    if (m_microphone.stream.Get() == nullptr || m_farEnd.stream.Get() == nullptr || m_lost)
        return false;
    pa_operation* microphone = pa_stream_cork(m_microphone.stream.Get(), 1, nullptr, nullptr);
    pa_operation* farEnd = pa_stream_cork(m_farEnd.stream.Get(), 1, nullptr, nullptr);
    const bool microphoneStopped = m_connection->FinishLocked(microphone, PulseConnection::kRequestTimeout);
    const bool farEndStopped = m_connection->FinishLocked(farEnd, PulseConnection::kRequestTimeout);
    return microphoneStopped && farEndStopped;
}

bool PulseFarEndDevice::OnReset()
{
    const bool stopped = OnStop();
    platform::MutexLock lock(m_mutex);
    for (Side* side : {&m_microphone, &m_farEnd})
    {
        side->captured.Clear();
        side->catchUp = 0;
    }
    return stopped;
}

// Leaves both stream pointers null, after which OnStart and OnStop return false.
bool PulseFarEndDevice::OnClose(bool /*playOut*/)
{
    PulseConnection::Lock lock(*m_connection);
    DisconnectLocked();
    return true;
}

} // namespace tesmira::platform
