#pragma once
// The mixer service: the audio mixers of the machine, numbered from 0, each seen as destination lines
// (where a signal goes: the speakers, the capture device) with the source lines connected to them
// (wave output, line input, microphone ...). A line carries controls: faders, mute switches and
// selector lists whose items stand for source lines. Mixers are addressed by number in every call;
// nothing stays open on the caller's side.
//
// The numeric codes below (component types, control types, flags, results) are the ones the mixer
// users print in their messages and compare against, so they keep fixed values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::platform
{

// Result of a mixer query; the values are those shown in the error texts.
enum class MixerResult : std::uint32_t
{
    NoError = 0,
    BadDeviceId = 2,
    InvalidHandle = 5,
    NoDriver = 6,
    InvalidFlag = 10,
    InvalidParam = 11,
    InvalidLine = 1024,
    InvalidControl = 1025,
};

// Component types of lines.
inline constexpr std::uint32_t kComponentDstUndefined = 0x0000;
inline constexpr std::uint32_t kComponentDstSpeakers = 0x0004;
inline constexpr std::uint32_t kComponentDstWaveIn = 0x0007;
inline constexpr std::uint32_t kComponentSrcUndefined = 0x1000;
inline constexpr std::uint32_t kComponentSrcDigital = 0x1001;
inline constexpr std::uint32_t kComponentSrcLine = 0x1002;
inline constexpr std::uint32_t kComponentSrcMicrophone = 0x1003;
inline constexpr std::uint32_t kComponentSrcSynthesizer = 0x1004;
inline constexpr std::uint32_t kComponentSrcCompactDisc = 0x1005;
inline constexpr std::uint32_t kComponentSrcTelephone = 0x1006;
inline constexpr std::uint32_t kComponentSrcPcSpeaker = 0x1007;
inline constexpr std::uint32_t kComponentSrcWaveOut = 0x1008;
inline constexpr std::uint32_t kComponentSrcAuxiliary = 0x1009;
inline constexpr std::uint32_t kComponentSrcAnalog = 0x100A;

// Control types.
inline constexpr std::uint32_t kControlTypeVolume = 0x50030001;
inline constexpr std::uint32_t kControlTypeBass = 0x50030002;
inline constexpr std::uint32_t kControlTypeTreble = 0x50030003;
inline constexpr std::uint32_t kControlTypeMixer = 0x71010001; // multiple-select source list
inline constexpr std::uint32_t kControlTypeMux = 0x70010001;   // single-select source list
inline constexpr std::uint32_t kControlTypeMute = 0x20010002;
inline constexpr std::uint32_t kControlTypeSingleSelect = 0x70010000; // single-select list on the line

// Control flag: the control exists but is disabled.
inline constexpr std::uint32_t kControlFlagDisabled = 0x80000000;

// Faders span 0 (silent) to 65535 (full) whatever the hardware's own range.
inline constexpr std::uint32_t kMixerFaderMax = 65535;

struct MixerLineInfo
{
    std::uint32_t componentType = 0;
    std::uint32_t lineId = 0;
    std::uint32_t channels = 0;
    std::uint32_t connections = 0; // sources connected to a destination; 0 for a source line
    std::uint32_t controls = 0;    // controls on the line itself
    std::string name;
};

struct MixerControlInfo
{
    std::uint32_t controlId = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t items = 0; // items of a list control; 0 for faders and switches
};

// One item of a list control: the line it stands for and that line's name.
struct MixerListItem
{
    std::uint32_t lineId = 0;
    std::uint32_t param = 0;
    std::string name;
};

class IMixerService
{
public:
    virtual ~IMixerService() = default;

    virtual int MixerCount() const = 0;
    // The mixer that controls capture (playback) device `id` of the wave-device service; nullopt
    // when the service cannot tell.
    virtual std::optional<int> MixerOfCaptureDevice(int id) const = 0;
    virtual std::optional<int> MixerOfPlaybackDevice(int id) const = 0;

    // Capabilities: the number of destination lines of a mixer.
    [[nodiscard]] virtual MixerResult GetDestinationCount(int mixer, std::uint32_t& count) const = 0;
    [[nodiscard]] virtual MixerResult GetDestinationInfo(int mixer, int destination,
                                                         MixerLineInfo& info) const = 0;
    [[nodiscard]] virtual MixerResult GetSourceInfo(int mixer, int destination, int source,
                                                    MixerLineInfo& info) const = 0;
    // The first control of `controlType` on line `lineId`; InvalidControl when the line has none.
    [[nodiscard]] virtual MixerResult GetLineControl(int mixer, std::uint32_t lineId,
                                                     std::uint32_t controlType,
                                                     MixerControlInfo& control) const = 0;
    // The `items` entries of a list control, each naming the line it stands for.
    [[nodiscard]] virtual MixerResult GetListItems(int mixer, std::uint32_t controlId, std::uint32_t items,
                                                   std::vector<MixerListItem>& list) const = 0;
    // Current values of a switch or list control: `items` booleans, or one when `items` is 0.
    [[nodiscard]] virtual MixerResult GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                                  std::vector<std::uint32_t>& values) const = 0;

    // Writes a fader: one value per channel (a single value is applied to every channel).
    [[nodiscard]] virtual MixerResult SetUnsigned(int mixer, std::uint32_t controlId,
                                                  const std::vector<std::uint32_t>& channelValues) = 0;
    // Writes a switch (one value) or a list (one boolean per item).
    [[nodiscard]] virtual MixerResult SetBooleans(int mixer, std::uint32_t controlId,
                                                  const std::vector<std::uint32_t>& itemValues) = 0;

    // Reads a fader: one value per channel. A service that cannot read its faders back says
    // InvalidControl.
    [[nodiscard]] virtual MixerResult GetUnsigned(int /*mixer*/, std::uint32_t /*controlId*/,
                                                  std::vector<std::uint32_t>& /*channelValues*/) const
    {
        return MixerResult::InvalidControl;
    }
    // `changed` is called, on a thread of the service's own, whenever a level may have been changed
    // from outside the program (the desktop's sound settings, another program); it must only hand the
    // news on, never call the service back on that thread. An empty function ends the calls. A
    // service that hears of no such changes never calls it.
    virtual void SetLevelsChangedCallback(std::function<void()> /*changed*/) {}
};

} // namespace tesmira::platform
