/*
 * Produces the recorded sound of a simulated capture device. Open reads a WAV source completely
 * into memory and then starts the device thread, so bad input is reported before a device exists.
 * Transfer asks the base class first for a fault and then for the number of frames that may move,
 * has Generate write them and counts the result. The read positions of the tone and the WAV data
 * live in the device, so the sound runs on from one transfer to the next.
 */
#include "VirtualCaptureDevice.h"

#include "platform/virtual/VirtualWavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tesmira::platform
{

std::unique_ptr<VirtualCaptureDevice>
VirtualCaptureDevice::Open(const VirtualCaptureSpec& spec, std::shared_ptr<VirtualDeviceState> state,
                           const WaveDeviceFormat& format, AutoResetEvent& completion, std::string& error)
{
    if (spec.faults.openFails)
    {
        error = "the scenario makes opening \"" + spec.name + "\" fail";
        return nullptr;
    }
    std::vector<char> wavData;
    if (spec.source.kind == VirtualCaptureSource::Kind::WavFile)
    {
        WaveDeviceFormat fileFormat;
        if (!ReadPcmWavFile(spec.source.wavPath, fileFormat, wavData, error))
            return nullptr;
        if (!(fileFormat == format))
        {
            error = spec.source.wavPath + " is not in the format the device is opened in";
            return nullptr;
        }
    }
    auto device = std::unique_ptr<VirtualCaptureDevice>(
        new VirtualCaptureDevice(spec, std::move(state), format, completion, std::move(wavData)));
    // Started here rather than in the constructor: the thread reaches the Transfer override, which
    // needs a fully built object.
    device->StartDeviceThread();
    return device;
}

VirtualCaptureDevice::VirtualCaptureDevice(const VirtualCaptureSpec& spec,
                                           std::shared_ptr<VirtualDeviceState> state,
                                           const WaveDeviceFormat& format, AutoResetEvent& completion,
                                           std::vector<char> wavData)
    : VirtualDevice(Direction::Capture, format, completion, spec.pacing, spec.faults, std::move(state)),
      m_source(spec.source), m_wavData(std::move(wavData))
{
}

VirtualCaptureDevice::~VirtualCaptureDevice()
{
    // Must happen in this destructor: Transfer reads m_source and m_wavData, which are gone by the
    // time a base destructor runs.
    StopDeviceThread();
}

bool VirtualCaptureDevice::OnStart()
{
    // Makes pacing count from now, so the time before the start does not appear as sound that is
    // already due.
    RestartClock();
    return true;
}

BlockQueueDevice::TransferResult VirtualCaptureDevice::Transfer(char* data, std::size_t bytes,
                                                                std::size_t& moved)
{
    if (auto fault = FaultNow())
        return *fault;
    const std::size_t frameBytes = Format().FrameBytes();
    const std::size_t frames = FramesAllowed(bytes / frameBytes);
    if (frames == 0)
        return TransferResult::Waited;
    const std::size_t made = Generate(data, frames);
    CountMoved(made);
    moved = made * frameBytes;
    return made == 0 ? TransferResult::Stalled : TransferResult::Moved;
}

std::size_t VirtualCaptureDevice::Generate(char* out, std::size_t frames)
{
    const WaveDeviceFormat& format = Format();
    const std::size_t frameBytes = format.FrameBytes();
    switch (m_source.kind)
    {
    case VirtualCaptureSource::Kind::Silence:
        // Unsigned 8-bit samples rest at 0x80, 16-bit ones at 0.
        std::memset(out, format.bitsPerSample == 8 ? 0x80 : 0, frames * frameBytes);
        return frames;
    case VirtualCaptureSource::Kind::Tone:
        for (std::size_t f = 0; f < frames; ++f, ++m_nToneFrame)
        {
            // The time comes from the running frame count, so the sine keeps its phase across
            // blocks.
            const double t = static_cast<double>(m_nToneFrame) / format.samplesPerSec;
            const double value = std::floor(
                m_source.amplitude * std::sin(2.0 * std::numbers::pi * m_source.frequency * t) + 0.5);
            // A peak of 40000 is cut to 32767. In 8 bits, 32767 becomes 128 + 127 = 255 and -32767
            // becomes 1.
            const int sample16 = static_cast<int>(std::clamp(value, -32767.0, 32767.0));
            for (unsigned c = 0; c < format.channels; ++c)
            {
                if (format.bitsPerSample == 8)
                {
                    *out++ = static_cast<char>(128 + sample16 / 256);
                }
                else
                {
                    *out++ = static_cast<char>(sample16 & 0xFF);
                    *out++ = static_cast<char>((sample16 >> 8) & 0xFF);
                }
            }
        }
        return frames;
    case VirtualCaptureSource::Kind::WavFile:
    {
        // Drops a partial last frame: with 4-byte frames, 4003 bytes give 4000. The offset and the
        // size of a copy thus stay multiples of a frame.
        const std::size_t whole = m_wavData.size() - m_wavData.size() % frameBytes;
        std::size_t done = 0;
        while (done < frames)
        {
            if (m_nWavOffset >= whole)
            {
                // Without the test for 0, looping over data shorter than one frame would not end.
                if (!m_source.loop || whole == 0)
                    break;
                m_nWavOffset = 0;
            }
            const std::size_t take = std::min((frames - done) * frameBytes, whole - m_nWavOffset);
            std::memcpy(out + done * frameBytes, m_wavData.data() + m_nWavOffset, take);
            m_nWavOffset += take;
            done += take / frameBytes;
        }
        return done;
    }
    }
    return 0;
}

} // namespace tesmira::platform
