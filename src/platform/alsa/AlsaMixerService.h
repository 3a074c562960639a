#pragma once
// The ALSA mixers: one per sound card, in card order, each the card's simple mixer mapped onto the
// line model (AlsaMixerMapping), plus, last, the control device named `fallbackControl` ("default":
// the mixer a desktop shows, the sound server's when one runs) for wave devices that reach no card.
// Which card a wave device is on or leads to comes from the wave-device side through `cardOfDevice`.
//
// The card list and the element maps are read again whenever a device's mixer is asked for (the
// start of every mixer search), so a unit plugged in between two starts is seen. Used on one thread.

#include "platform/MixerModelService.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::platform
{

// The mixer of a wave device on `card` (-1: a device that reaches no card), given the card of each
// mixer in mixer order (-1 for the fallback control): that card's own mixer, the fallback for no card,
// nothing when the card (or a fallback) is not listed. Devices of different cards never share a mixer.
std::optional<int> AlsaMixerOfCard(const std::vector<int>& mixerCards, int card);

class AlsaMixerService final : public MixerModelService
{
public:
    // The card of capture (`capture` true) or playback device `id`, or -1 when it is on no card.
    using CardOfDevice = std::function<int(bool capture, int id)>;

    explicit AlsaMixerService(CardOfDevice cardOfDevice, std::string fallbackControl = "default");
    ~AlsaMixerService() override;

    AlsaMixerService(const AlsaMixerService&) = delete;
    AlsaMixerService& operator=(const AlsaMixerService&) = delete;

    int MixerCount() const override;
    std::optional<int> MixerOfCaptureDevice(int id) const override;
    std::optional<int> MixerOfPlaybackDevice(int id) const override;
    [[nodiscard]] MixerResult GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                          std::vector<std::uint32_t>& values) const override;
    [[nodiscard]] MixerResult SetUnsigned(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& channelValues) override;
    [[nodiscard]] MixerResult SetBooleans(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& itemValues) override;

    // The control device name of a mixer ("hw:1", "default"), empty when there is none.
    std::string ControlName(int mixer) const;

protected:
    const MixerModel* Model(int mixer) const override;

private:
    struct OpenMixer;
    struct Binding;

    void Rescan() const;
    std::optional<int> MixerOfDevice(bool capture, int id) const;
    OpenMixer* Open(int mixer) const;
    std::optional<Binding> Bind(int mixer, std::uint32_t controlId) const;

    CardOfDevice m_cardOfDevice;
    std::string m_fallbackControl;
    mutable bool m_scanned = false;
    mutable std::vector<std::string> m_controlNames; // by mixer number
    mutable std::vector<int> m_cards;                // card of each mixer, -1 for the fallback
    mutable std::map<std::string, std::unique_ptr<OpenMixer>> m_open;
};

} // namespace tesmira::platform
