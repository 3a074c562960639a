#pragma once
// An open ALSA PCM as a wave device. The PCM is opened non-blocking and only ever used by the
// device thread: it reads or writes in slices and waits on the PCM at most a few tens of
// milliseconds, recovers from overruns and underruns, and reports the device lost when the PCM
// has gone (unplugged, sound server gone).

#include "platform/BlockQueueDevice.h"

#include <memory>
#include <string>

typedef struct _snd_pcm snd_pcm_t;

namespace tesmira::platform
{

class AlsaPcmDevice : public BlockQueueDevice
{
public:
    // Opens `pcmName` in `format`; null with the reason in `error` when ALSA refuses.
    static std::unique_ptr<AlsaPcmDevice> Open(const std::string& pcmName, Direction direction,
                                               const WaveDeviceFormat& format, AutoResetEvent& completion,
                                               std::string& error);
    ~AlsaPcmDevice() override;

protected:
    [[nodiscard]] TransferResult Transfer(char* data, std::size_t bytes, std::size_t& moved) override;
    [[nodiscard]] bool OnStart() override;
    [[nodiscard]] bool OnStop() override;
    [[nodiscard]] bool OnReset() override;
    [[nodiscard]] bool OnClose(bool playOut) override;
    [[nodiscard]] bool OnPlayedOut() override;

private:
    AlsaPcmDevice(snd_pcm_t* pcm, Direction direction, const WaveDeviceFormat& format,
                  AutoResetEvent& completion);

    // After an error of a read, write or wait: recovers (Waited) or gives the device up (Lost).
    [[nodiscard]] TransferResult Recover(long error);
    [[nodiscard]] bool DropAndPrepare();

    snd_pcm_t* m_pcm;
};

} // namespace tesmira::platform
