#include "VirtualPlaybackDevice.h"

#include "platform/DebugOutput.h"

namespace tesmira::platform
{

std::unique_ptr<VirtualPlaybackDevice>
VirtualPlaybackDevice::Open(const VirtualPlaybackSpec& spec, std::shared_ptr<VirtualDeviceState> state,
                            const WaveDeviceFormat& format, AutoResetEvent& completion, std::string& error)
{
    if (spec.faults.openFails)
    {
        error = "the scenario makes opening \"" + spec.name + "\" fail";
        return nullptr;
    }
    auto device = std::unique_ptr<VirtualPlaybackDevice>(
        new VirtualPlaybackDevice(spec, std::move(state), format, completion));
    if (spec.output.kind == VirtualPlaybackOutput::Kind::WavFile &&
        !device->m_writer.Create(spec.output.wavPath, format))
    {
        error = "cannot create " + spec.output.wavPath;
        return nullptr;
    }
    {
        platform::MutexLock lock(device->State().outputMutex);
        device->State().outputFormat = format;
    }
    device->StartDeviceThread();
    return device;
}

VirtualPlaybackDevice::VirtualPlaybackDevice(const VirtualPlaybackSpec& spec,
                                             std::shared_ptr<VirtualDeviceState> state,
                                             const WaveDeviceFormat& format, AutoResetEvent& completion)
    : VirtualDevice(Direction::Playback, format, completion, spec.pacing, spec.faults, std::move(state)),
      m_output(spec.output)
{
}

VirtualPlaybackDevice::~VirtualPlaybackDevice()
{
    // The thread has to stop here and not in the base class destructor: by then m_writer and this
    // class's Transfer() would be gone. Closing the file comes second so that no append can still
    // be running.
    StopDeviceThread();
    m_writer.Close();
}

BlockQueueDevice::TransferResult VirtualPlaybackDevice::Transfer(char* data, std::size_t bytes,
                                                                 std::size_t& moved)
{
    if (auto fault = FaultNow())
        return *fault;
    if (!m_bPlaying)
    {
        // The sound starts (again) now; a gap while nothing was queued is silence, not credit.
        RestartClock();
        m_bPlaying = true;
    }
    const std::size_t frameBytes = Format().FrameBytes();
    const std::size_t frames = FramesAllowed(bytes / frameBytes);
    if (frames == 0)
        return TransferResult::Waited;
    moved = frames * frameBytes;
    CountMoved(frames);
    if (m_output.kind == VirtualPlaybackOutput::Kind::WavFile)
    {
        // The sound still plays on (its pace is the device's), but a file that lost some of it says so
        // once, as the output's reader would otherwise take a short file for the whole playback.
        if (!m_writer.Append(data, moved) && !m_bWriteFailed)
        {
            m_bWriteFailed = true;
            OutputDebugText("virtual playback: " + m_output.wavPath + " did not take all of the sound\n");
        }
    }
    else
    {
        platform::MutexLock lock(State().outputMutex);
        State().output.insert(State().output.end(), data, data + moved);
    }
    // The block finishing now ends the stream unless another follows at once; a late one restarts it.
    if (moved == bytes)
        m_bPlaying = false;
    return TransferResult::Moved;
}

// The flag is not used, because Transfer() writes frames straight to their target and this class
// holds none back.
bool VirtualPlaybackDevice::OnClose(bool)
{
    m_writer.Close();
    return true;
}

} // namespace tesmira::platform
