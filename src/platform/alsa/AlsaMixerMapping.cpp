/*
 * Turns a flat list of ALSA mixer elements into a mixer line model plus a table saying which
 * element each control writes. MapAlsaElements runs a Mapper once: it builds the speaker
 * destination if some element has a playback side, then the wave-input destination if some element
 * has a capture side or is a capture enumeration. Within each it picks a master element for the
 * destination's own controls, then adds source lines. Every control goes through AddControl, which
 * numbers it and records its binding under that number. Elements are referred to by their index in
 * the input list, so bindings hold only for that same list.
 */
#include "AlsaMixerMapping.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

namespace tesmira::platform
{
namespace
{
std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold in a name with non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // A text shorter than the prefix is simply compared whole, since substr clamps the length; it
    // then differs and the result is false.
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: for a shorter text the unsigned subtraction would wrap and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool HasPlayback(const AlsaMixerElement& e)
{
    return e.hasPlaybackVolume || e.hasPlaybackSwitch;
}

bool HasCapture(const AlsaMixerElement& e)
{
    return e.hasCaptureVolume || e.hasCaptureSwitch;
}

// Gain stages are kept from becoming a capture line or the fallback speaker master. The match
// ignores case and position, so "Mic Boost" and "Internal Mic Boost" both count.
bool IsGainStage(const AlsaMixerElement& e)
{
    return Lower(e.name).find("boost") != std::string::npos;
}

// Elements that carry the speaker destination's own volume and mute, by preference.
constexpr std::array<std::string_view, 5> kPlaybackMasterNames{"Master", "Speaker", "Speakerphone", "Headset",
                                                               "Headphone"};
constexpr std::array<std::string_view, 2> kBassNames{"Tone Control - Bass", "Bass"};
constexpr std::array<std::string_view, 2> kTrebleNames{"Tone Control - Treble", "Treble"};

// The comparison is exact and case-sensitive, unlike AlsaSourceType, which lowers the name first.
bool NameIn(const std::string& name, const auto& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Holds the model while it is being built. It keeps a reference to the element list, so the list
// must outlive it, and it serves a single Run because Run moves the result out.
class Mapper
{
public:
    Mapper(const std::string& mixerName, const std::vector<AlsaMixerElement>& elements) : m_elements(elements)
    {
        m_result.model.name = mixerName;
    }

    AlsaMixerMapping Run()
    {
        if (std::any_of(m_elements.begin(), m_elements.end(), HasPlayback))
            MapSpeakers();
        // A capture enumeration alone is enough for a wave-input destination, even when no element
        // has a capture volume or switch.
        const bool anyCapture =
            std::any_of(m_elements.begin(), m_elements.end(),
                        [](const AlsaMixerElement& e) { return HasCapture(e) || e.isCaptureEnum; });
        if (anyCapture)
            MapWaveIn();
        // The result is a member, which a plain return would copy; the move avoids copying the
        // model and the binding map.
        return std::move(m_result);
    }

private:
    void MapSpeakers()
    {
        const int d = NewDestination(kComponentDstSpeakers, "Speakers");
        std::optional<std::size_t> master;
        for (std::string_view wanted : kPlaybackMasterNames)
        {
            // Preference follows the order of the names, not of the elements: with "Headphone"
            // listed before "Master", "Master" still wins. A named master may have just a switch,
            // which the fallback below does not accept.
            master = Find([&](const AlsaMixerElement& e) { return e.name == wanted && HasPlayback(e); });
            if (master)
                break;
        }
        if (!master)
        {
            // A unit whose only playback element carries its product's name: that element is the line.
            // It must have a volume: a switch-only element ("Auto Gain Control") is a feature of the
            // unit, and as the line's mute the set-up would switch it on at every start.
            master = Find(IsFallbackMasterCandidate);
            // With two or more candidates, say "Front" and "Surround", neither speaks for the
            // whole output, so the destination stays without a volume or mute of its own.
            if (master && HasOtherPlaybackOutputs(*master))
                master.reset();
        }
        MixerLineModel& line = Destination(d);
        if (master)
        {
            line.name = m_elements[*master].name;
            line.channels = std::max<std::uint32_t>(m_elements[*master].playbackChannels, 1);
            AddPlaybackControls(line, *master);
        }
        else
        {
            // No master was found, so there is no element to take a channel count from; the line
            // keeps the name "Speakers" and counts as stereo.
            line.channels = 2;
        }
        for (std::size_t i = 0; i < m_elements.size(); ++i)
        {
            const AlsaMixerElement& e = m_elements[i];
            if (!e.hasPlaybackVolume)
                continue;
            // Tone controls sit on the destination itself and not on a source. They are bound as
            // plain playback volumes, so they are written through the same path as a fader.
            if (NameIn(e.name, kBassNames))
                AddControl(Destination(d), kControlTypeBass, i, AlsaControlRole::PlaybackVolume);
            else if (NameIn(e.name, kTrebleNames))
                AddControl(Destination(d), kControlTypeTreble, i, AlsaControlRole::PlaybackVolume);
        }
        // Without a master this is one past the last index, which the loop never reaches, so no
        // element is skipped as the master.
        const std::size_t masterIndex = master.value_or(m_elements.size());
        for (std::size_t i = 0; i < m_elements.size(); ++i)
        {
            const AlsaMixerElement& e = m_elements[i];
            if (i == masterIndex)
                continue;
            const std::uint32_t type = AlsaSourceType(e.name);
            // Playback elements that are neither the master nor a known source get no line:
            // "Headphone" beside "Master" does not appear in the model.
            if (!HasPlayback(e) || type == 0)
                continue;
            MixerLineModel& source = NewSource(d, type, e.name, e.playbackChannels);
            AddPlaybackControls(source, i);
        }
    }

    void MapWaveIn()
    {
        const int d = NewDestination(kComponentDstWaveIn, "Capture");
        auto usable = [](const AlsaMixerElement& e) { return HasCapture(e) && !IsGainStage(e); };
        std::optional<std::size_t> master =
            Find([&](const AlsaMixerElement& e) { return e.name == "Capture" && usable(e); });
        bool soleElement = false;
        // Without an element named "Capture", a master is chosen only if exactly one usable
        // element exists. With several, the destination keeps its default name and has no volume
        // or mute of its own.
        if (!master && std::count_if(m_elements.begin(), m_elements.end(), usable) == 1)
        {
            master = Find(usable);
            soleElement = true;
        }
        if (master)
        {
            MixerLineModel& line = Destination(d);
            line.name = m_elements[*master].name;
            line.channels = std::max<std::uint32_t>(m_elements[*master].captureChannels, 1);
            AddCaptureControls(line, *master);
        }

        // Marks elements that already have their line, so that the selector items and the loop
        // over the remaining elements do not give one element two sources.
        std::vector<bool> taken(m_elements.size(), false);
        if (master)
            taken[*master] = true;

        // The capture-source selector: its items are the destination's first sources, in item order.
        const std::optional<std::size_t> selector = FindCaptureSelector();
        if (selector)
        {
            const AlsaMixerElement& list = m_elements[*selector];
            // The id is kept instead of a pointer to the control, because the list items are known
            // only after the source lines have been made.
            const std::uint32_t listId =
                AddControl(Destination(d), kControlTypeMux, *selector, AlsaControlRole::CaptureSource);
            // Entries must stay in the enumeration's item order, one per item, because the service
            // uses the position in this list as the ALSA item number.
            std::vector<MixerListItem> items;
            for (const std::string& item : list.enumItems)
            {
                const std::uint32_t type = AlsaSourceType(item);
                std::optional<std::size_t> element =
                    Find([&](const AlsaMixerElement& e) { return e.name == item && usable(e); });
                // An element belongs to the first item that names it. A later item with the same
                // name, or one naming the master, still gets a line, but with one channel and no
                // controls.
                if (element && taken[*element])
                    element.reset();
                // An unknown item name becomes an undefined source rather than being dropped,
                // which would shift the positions of the items after it.
                MixerLineModel& source = NewSource(d, type != 0 ? type : kComponentSrcUndefined, item,
                                                   element ? m_elements[*element].captureChannels : 1);
                if (element)
                {
                    taken[*element] = true;
                    AddCaptureControls(source, *element);
                }
                items.push_back(MixerListItem{source.lineId, 0, item});
            }
            // The lookup cannot return null here, because the control with this id was added to
            // this same line above.
            MixerControlModel& control = *FindControl(Destination(d), listId);
            control.items = static_cast<std::uint32_t>(items.size());
            control.listItems = std::move(items);
        }

        for (std::size_t i = 0; i < m_elements.size(); ++i)
        {
            const AlsaMixerElement& e = m_elements[i];
            // What remains are capture elements that no selector item named. Gain stages are
            // passed over, so a capture "Mic Boost" gets no line.
            if (taken[i] || !usable(e))
                continue;
            const std::uint32_t type = AlsaSourceType(e.name);
            MixerLineModel& source =
                NewSource(d, type != 0 ? type : kComponentSrcUndefined, e.name, e.captureChannels);
            AddCaptureControls(source, i);
        }

        // A unit with one capture element: that element is both the destination's line and its one
        // source, as the capture path of a USB audio device is.
        if (soleElement)
        {
            // Both lines get controls with their own ids bound to the same element. A lone "Mic"
            // with volume and switch thus has four controls, and setting either volume moves the
            // same fader.
            const AlsaMixerElement& e = m_elements[*master];
            const std::uint32_t type = AlsaSourceType(e.name);
            MixerLineModel& source =
                NewSource(d, type != 0 ? type : kComponentSrcUndefined, e.name, e.captureChannels);
            AddCaptureControls(source, *master);
        }
    }

    std::optional<std::size_t> FindCaptureSelector() const
    {
        // The two exact names are tried in this order before any capture enumeration whose name
        // merely ends in "Source", so a second selector cannot displace the usual one.
        for (std::string_view wanted : {std::string_view("Capture Source"), std::string_view("Input Source")})
        {
            if (auto found =
                    Find([&](const AlsaMixerElement& e) { return e.isCaptureEnum && e.name == wanted; }))
                return found;
        }
        return Find([](const AlsaMixerElement& e) { return e.isCaptureEnum && EndsWith(e.name, "Source"); });
    }

    // A playback element with a volume that is neither a source, a tone control nor a gain stage.
    static bool IsFallbackMasterCandidate(const AlsaMixerElement& e)
    {
        return e.hasPlaybackVolume && AlsaSourceType(e.name) == 0 && !IsGainStage(e) &&
               !NameIn(e.name, kBassNames) && !NameIn(e.name, kTrebleNames);
    }

    // True when, besides `candidate`, another element could be the master (the outputs of a codec).
    bool HasOtherPlaybackOutputs(std::size_t candidate) const
    {
        for (std::size_t i = 0; i < m_elements.size(); ++i)
        {
            if (i != candidate && IsFallbackMasterCandidate(m_elements[i]))
                return true;
        }
        return false;
    }

    // Returns the first match in list order, so of several elements with the same name the
    // earliest one is taken.
    template <typename Predicate> std::optional<std::size_t> Find(Predicate predicate) const
    {
        for (std::size_t i = 0; i < m_elements.size(); ++i)
        {
            if (predicate(m_elements[i]))
                return i;
        }
        return std::nullopt;
    }

    int NewDestination(std::uint32_t type, const std::string& name)
    {
        // The index of the new destination also determines its line id. Wave input is therefore
        // destination 1 after the speakers, but 0 on a card without playback.
        const int d = static_cast<int>(m_result.model.destinations.size());
        MixerLineModel line;
        line.componentType = type;
        line.lineId = MixerDestinationLineId(d);
        line.name = name;
        m_result.model.destinations.push_back(std::move(line));
        return d;
    }

    // The reference is good until the next NewDestination, whose push_back may move the
    // destinations. Callers therefore keep the index d and ask again.
    MixerLineModel& Destination(int d) { return m_result.model.destinations[static_cast<std::size_t>(d)]; }

    MixerLineModel& NewSource(int d, std::uint32_t type, const std::string& name, std::uint32_t channels)
    {
        MixerLineModel& destination = Destination(d);
        MixerLineModel line;
        line.componentType = type;
        // The count before the push is the new source's position, so ids follow the order in which
        // sources are added.
        line.lineId = MixerSourceLineId(d, static_cast<int>(destination.sources.size()));
        line.name = name;
        line.channels = std::max<std::uint32_t>(channels, 1);
        destination.sources.push_back(std::move(line));
        // This reference lasts until the next source is added to the same destination; callers
        // finish a source's controls before making another.
        return destination.sources.back();
    }

    void AddPlaybackControls(MixerLineModel& line, std::size_t element)
    {
        if (m_elements[element].hasPlaybackVolume)
            AddControl(line, kControlTypeVolume, element, AlsaControlRole::PlaybackVolume);
        if (m_elements[element].hasPlaybackSwitch)
            AddControl(line, kControlTypeMute, element, AlsaControlRole::PlaybackMute);
    }

    void AddCaptureControls(MixerLineModel& line, std::size_t element)
    {
        if (m_elements[element].hasCaptureVolume)
            AddControl(line, kControlTypeVolume, element, AlsaControlRole::CaptureVolume);
        if (m_elements[element].hasCaptureSwitch)
            AddControl(line, kControlTypeMute, element, AlsaControlRole::CaptureMute);
    }

    std::uint32_t AddControl(MixerLineModel& line, std::uint32_t type, std::size_t element,
                             AlsaControlRole role)
    {
        MixerControlModel control;
        // Ids run on across lines and destinations because the bindings form one map for the whole
        // mixer. With Master (volume, switch), PCM (volume) and Capture (volume), the ids are 0
        // and 1, 2, then 3.
        control.controlId = m_nextControlId++;
        control.type = type;
        control.flags = m_elements[element].active ? 0 : kControlFlagDisabled;
        line.controls.push_back(control);
        m_result.bindings[control.controlId] = AlsaControlBinding{element, role};
        return control.controlId;
    }

    static MixerControlModel* FindControl(MixerLineModel& line, std::uint32_t controlId)
    {
        for (MixerControlModel& control : line.controls)
        {
            if (control.controlId == controlId)
                return &control;
        }
        return nullptr;
    }

    const std::vector<AlsaMixerElement>& m_elements;
    AlsaMixerMapping m_result;
    std::uint32_t m_nextControlId = 0;
};
} // namespace

std::uint32_t AlsaSourceType(const std::string& name)
{
    const std::string n = Lower(name);
    // This test has to come before the microphone and line tests, or "Mic Boost" and "Line Boost"
    // would be taken for sources.
    if (n.find("boost") != std::string::npos)
        return 0;
    if (n == "pcm" || n == "wave")
        return kComponentSrcWaveOut;
    // "mic" may stand anywhere, so "Front Mic" and "Internal Mic" match, while "pcm" above must be
    // the whole name: "PCM Front" is no source.
    if (n.find("mic") != std::string::npos || n == "sidetone" || n == "side tone")
        return kComponentSrcMicrophone;
    // "Line", "Line In" and "Front Line" are inputs; "Line Out" is an output and falls through to
    // 0.
    if ((StartsWith(n, "line") && !StartsWith(n, "line out")) || EndsWith(n, " line"))
        return kComponentSrcLine;
    if (n == "cd")
        return kComponentSrcCompactDisc;
    if (n == "aux")
        return kComponentSrcAuxiliary;
    if (n == "phone")
        return kComponentSrcTelephone;
    if (n == "beep" || n == "pc speaker" || n == "pc beep")
        return kComponentSrcPcSpeaker;
    if (n == "synth" || n == "fm" || n == "midi")
        return kComponentSrcSynthesizer;
    if (n == "video")
        return kComponentSrcAnalog;
    return 0;
}

long AlsaVolumeFromLevel(std::uint32_t level, long min, long max)
{
    // An empty or reversed range, such as the 0..0 of an element without a volume, gives min
    // whatever the level.
    if (max <= min)
        return min;
    const double clamped = std::min<std::uint32_t>(level, kMixerFaderMax);
    // The span is taken in double so that subtracting a negative min cannot overflow a long.
    const double span = static_cast<double>(max) - static_cast<double>(min);
    // Adding 0.5 before floor rounds to nearest. For 0..31, level 32768 gives about 15.5002, plus
    // 0.5 is 16.0002, so 16; level 65535 gives exactly 31. Levels above the fader's maximum were
    // clamped to it.
    return min + static_cast<long>(std::floor(clamped * span / kMixerFaderMax + 0.5));
}

AlsaMixerMapping MapAlsaElements(const std::string& mixerName, const std::vector<AlsaMixerElement>& elements)
{
    return Mapper(mixerName, elements).Run();
}

} // namespace tesmira::platform
