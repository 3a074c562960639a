#pragma once
// One line of one mixer: a destination line (what goes to the speakers or to the capture device) or
// a source line connected to a destination. Open finds, once, the line's volume fader and its switch
// (a mute switch on the line, or the line's own item in a selector list on its destination); the
// setters then write them, and GetVolume reads the fader back. The object holds nothing open.

#include "platform/IMixerService.h"

#include <cstdint>
#include <optional>

namespace tesmira::mixer
{

class CAudioCtrl
{
public:
    // No control: all identifier bits set.
    static constexpr std::uint32_t kNoControl = 0xFFFFFFFFu;

    // Kinds of switch.
    static constexpr std::uint32_t kSwitchNone = 0;
    static constexpr std::uint32_t kSwitchSource = 1;      // a source line with its own switch or volume
    static constexpr std::uint32_t kSwitchDestination = 2; // a destination line with its own switch or volume
    static constexpr std::uint32_t kSwitchListItem = 3;    // an item of a list control

    explicit CAudioCtrl(platform::IMixerService& mixers);
    virtual ~CAudioCtrl() = default;

    CAudioCtrl(const CAudioCtrl&) = delete;
    CAudioCtrl& operator=(const CAudioCtrl&) = delete;

    // Finds the line's controls; true when the line exists, has controls, and has a volume or a usable
    // switch. `source` is -1 for the destination line itself.
    [[nodiscard]] bool Open(int mixer, int destination, int source);

    [[nodiscard]] bool FindVolume();
    [[nodiscard]] bool FindTreble();
    [[nodiscard]] bool FindBass();

    // Levels are 0 (silent) to 65535 (full).
    void SetVolume(std::uint32_t value);
    void SetVolumeLR(std::uint32_t left, std::uint32_t right);
    void SetTreble(std::uint32_t value);
    void SetBass(std::uint32_t value);
    // With `asMute` set, 1 stops the line's signal and 0 lets it through, whatever the kind of switch;
    // with `asMute` clear the value is written unchanged.
    void SetSwitch(std::uint32_t value, bool asMute);
    // The volume fader's level now (the loudest channel's); nullopt without a fader or when the
    // mixer cannot read it back.
    std::optional<std::uint32_t> GetVolume() const;

    int Mixer() const { return m_nMixer; }
    int Destination() const { return m_nDestination; }
    int Source() const { return m_nSource; }
    std::uint32_t Channels() const { return m_nChannels; }
    std::uint32_t VolumeID() const { return m_dwVolumeID; }
    std::uint32_t TrebleID() const { return m_dwTrebleID; }
    std::uint32_t BassID() const { return m_dwBassID; }
    [[nodiscard]] bool SingleSelect() const { return m_bSingleSelect; }
    std::uint32_t Items() const { return m_nItems; }
    std::uint32_t SwitchID() const { return m_dwSwitchID; }
    std::uint32_t SwitchKind() const { return m_nSwitchKind; }
    std::uint32_t Item() const { return m_nItem; }

private:
    [[nodiscard]] bool FindFader(std::uint32_t type, std::uint32_t& id);
    void FindSwitch();
    // Finds the line's item in a list control on its destination line; true when found.
    [[nodiscard]] bool FindItemInDestinationList();
    void WriteFader(std::uint32_t id, std::uint32_t value);

    platform::IMixerService& m_mixers;
    int m_nMixer = 0;
    int m_nDestination = 0;
    int m_nSource = 0;
    std::uint32_t m_nChannels = 0;
    std::uint32_t m_dwLineID = 0;
    std::uint32_t m_dwVolumeID = kNoControl;
    std::uint32_t m_dwTrebleID = kNoControl;
    std::uint32_t m_dwBassID = kNoControl;
    bool m_bSingleSelect = false;
    std::uint32_t m_nItems = 0;
    std::uint32_t m_dwSwitchID = kNoControl;
    std::uint32_t m_dwSwitchFlags = 0;
    std::uint32_t m_nSwitchKind = kSwitchNone;
    std::uint32_t m_nItem = 0;
};

} // namespace tesmira::mixer
