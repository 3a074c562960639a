#pragma once
// The mapping of a sound card's ALSA simple-mixer elements onto the mixer line model: a speaker
// destination from the playback elements, a wave-input destination from the capture elements, their
// sources by element name, and per control the element side it writes. Pure: no alsa-lib here, so the
// mapping is tested with element lists of real devices. docs/alsa-mixer.md has the table.

#include "platform/MixerModel.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tesmira::platform
{

// What the simple mixer tells about one element.
struct AlsaMixerElement
{
    std::string name;
    unsigned index = 0;
    bool active = true;

    bool hasPlaybackVolume = false;
    bool hasPlaybackSwitch = false;
    std::uint32_t playbackChannels = 0;
    long playbackMin = 0;
    long playbackMax = 0;

    bool hasCaptureVolume = false;
    bool hasCaptureSwitch = false;
    std::uint32_t captureChannels = 0;
    long captureMin = 0;
    long captureMax = 0;

    // An enumeration on the capture side (the capture-source selector), with its item names.
    bool isCaptureEnum = false;
    std::vector<std::string> enumItems;
};

// Which side of which element a control of the model writes.
enum class AlsaControlRole
{
    PlaybackVolume,
    CaptureVolume,
    PlaybackMute,  // the playback switch, inverted: mute 1 = switch off
    CaptureMute,   // the capture switch, inverted
    CaptureSource, // the capture enumeration as a single-select list
};

struct AlsaControlBinding
{
    std::size_t element = 0; // index into the element list
    AlsaControlRole role = AlsaControlRole::PlaybackVolume;
};

struct AlsaMixerMapping
{
    MixerModel model;
    std::map<std::uint32_t, AlsaControlBinding> bindings; // by control id
};

AlsaMixerMapping MapAlsaElements(const std::string& mixerName, const std::vector<AlsaMixerElement>& elements);

// The source component type an element or capture-source item name stands for, or 0 when the name
// is not a source (outputs such as "Headphone", gain stages such as "Mic Boost", unknown names).
std::uint32_t AlsaSourceType(const std::string& name);

// A level 0..65535 as a value of an element whose range is min..max (linear, rounded to nearest).
long AlsaVolumeFromLevel(std::uint32_t level, long min, long max);

} // namespace tesmira::platform
