#pragma once
// The ALSA wave devices: in each direction first the PCM devices of the sound cards (cards and
// devices in ascending order, named after the card, see AlsaDeviceNaming), then the user-defined
// PCMs that ALSA's name hints list with a description and a direction ("|IOIDInput" or
// "|IOIDOutput"), named after their description. Card devices are opened through the plug layer
// (plughw), hint PCMs by their name, so any card takes 16 kHz mono 16-bit.
//
// The list is read again whenever a count is asked for (the start of every device search), so a
// unit plugged in between two recordings is seen; names and opening use the list last read.
//
// A user-defined PCM may lead to a card (a plug or dmix over "hw:CARD=X"): its card is the one alsa-lib
// reports once the PCM is open, so its levels are that card's, not the fallback mixer's.

#include "platform/IWaveDeviceService.h"
#include "platform/ThreadSafety.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesmira::platform
{

class AlsaWaveDeviceService : public IWaveDeviceService
{
public:
    // The card a PCM leads to: the card number, -1 when it opened but reaches no card (a sound
    // server's PCM, the null plugin), nothing when it could not be opened (busy, gone).
    using PcmCardProbe = std::function<std::optional<int>(const std::string& pcmName, bool capture)>;

    // `probe` tells the card of a user-defined PCM; by default CardReachedByPcm.
    explicit AlsaWaveDeviceService(PcmCardProbe probe = {});

    // Opens the PCM (without blocking, without setting it up) and asks alsa-lib for its card.
    static std::optional<int> CardReachedByPcm(const std::string& pcmName, bool capture);

    int CaptureDeviceCount() const override;
    std::string CaptureDeviceName(int id) const override;
    int PlaybackDeviceCount() const override;
    std::string PlaybackDeviceName(int id) const override;
    std::unique_ptr<IWaveDeviceHandle> OpenCaptureDevice(int id, const WaveDeviceFormat& format,
                                                         AutoResetEvent& completion) override;
    std::unique_ptr<IWaveDeviceHandle> OpenPlaybackDevice(int id, const WaveDeviceFormat& format,
                                                          AutoResetEvent& completion) override;
    // ALSA hands a playback device only sound to play; what it plays cannot be recorded here.
    std::string FarEndUnavailable(int /*playbackId*/) const override
    {
        return "With ALSA the program cannot hear what the loudspeaker plays; the far end is recorded only "
               "through the sound server (PipeWire or PulseAudio).";
    }

    // The ALSA card a device belongs to or leads to, or -1 (a PCM that reaches no card, an unknown id).
    // For the mixers. A user-defined PCM that cannot be opened now (another program holds the card)
    // keeps the card it was last seen to reach.
    int CardOfCaptureDevice(int id) const;
    int CardOfPlaybackDevice(int id) const;
    // The ALSA PCM name a device is opened by ("plughw:1,0", "tesmira_capture"); empty for an unknown id.
    std::string PcmNameOfCaptureDevice(int id) const;
    std::string PcmNameOfPlaybackDevice(int id) const;

    // Reads the device list again.
    void Refresh() const;

private:
    struct Entry
    {
        std::string name;
        std::string pcmName;
        int card = -1;
    };

    const Entry* Find(const std::vector<Entry>& entries, int id) const;
    void RefreshLocked() const REQUIRES(m_mutex);
    int CardOfDevice(bool capture, int id) const;

    PcmCardProbe m_probe;
    mutable platform::Mutex m_mutex;
    // The card each user-defined PCM (name, capture) was last seen to reach.
    mutable std::map<std::pair<std::string, bool>, int> m_reachedCards GUARDED_BY(m_mutex);
    mutable std::vector<Entry> m_capture GUARDED_BY(m_mutex);
    mutable std::vector<Entry> m_playback GUARDED_BY(m_mutex);
};

} // namespace tesmira::platform
