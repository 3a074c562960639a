#pragma once
// An open virtual capture device: fills blocks with silence, a tone or the samples of a WAV file,
// in real time or as fast as blocks are queued.

#include "platform/virtual/VirtualDevice.h"

#include <string>
#include <vector>

namespace tesmira::platform
{

class VirtualCaptureDevice : public VirtualDevice
{
public:
    // Null with the reason in `error` when the scenario says the opening fails or the WAV source
    // cannot be read or is not in `format`.
    static std::unique_ptr<VirtualCaptureDevice> Open(const VirtualCaptureSpec& spec,
                                                      std::shared_ptr<VirtualDeviceState> state,
                                                      const WaveDeviceFormat& format,
                                                      AutoResetEvent& completion, std::string& error);
    ~VirtualCaptureDevice() override;

protected:
    [[nodiscard]] TransferResult Transfer(char* data, std::size_t bytes, std::size_t& moved) override;
    [[nodiscard]] bool OnStart() override;

private:
    VirtualCaptureDevice(const VirtualCaptureSpec& spec, std::shared_ptr<VirtualDeviceState> state,
                         const WaveDeviceFormat& format, AutoResetEvent& completion,
                         std::vector<char> wavData);

    // Writes `frames` frames of the source at `out`; returns the frames written (fewer at the end of
    // a WAV file that does not loop).
    std::size_t Generate(char* out, std::size_t frames);

    const VirtualCaptureSource m_source;
    std::vector<char> m_wavData;
    std::size_t m_nWavOffset = 0;
    std::uint64_t m_nToneFrame = 0;
};

} // namespace tesmira::platform
