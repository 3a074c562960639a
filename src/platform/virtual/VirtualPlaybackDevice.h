#pragma once
// An open virtual playback device: "plays" blocks into memory (kept in the service) or into a WAV
// file, in real time or as fast as they are written.

#include "platform/virtual/VirtualDevice.h"
#include "platform/virtual/VirtualWavFile.h"

#include <string>

namespace tesmira::platform
{

class VirtualPlaybackDevice : public VirtualDevice
{
public:
    static std::unique_ptr<VirtualPlaybackDevice> Open(const VirtualPlaybackSpec& spec,
                                                       std::shared_ptr<VirtualDeviceState> state,
                                                       const WaveDeviceFormat& format,
                                                       AutoResetEvent& completion, std::string& error);
    ~VirtualPlaybackDevice() override;

protected:
    [[nodiscard]] TransferResult Transfer(char* data, std::size_t bytes, std::size_t& moved) override;
    [[nodiscard]] bool OnClose(bool playOut) override;

private:
    VirtualPlaybackDevice(const VirtualPlaybackSpec& spec, std::shared_ptr<VirtualDeviceState> state,
                          const WaveDeviceFormat& format, AutoResetEvent& completion);

    const VirtualPlaybackOutput m_output;
    VirtualWavWriter m_writer;
    bool m_bPlaying = false;
    bool m_bWriteFailed = false; // device thread only
};

} // namespace tesmira::platform
