// The mapping of simple-mixer element lists onto the line model, for element lists as real cards
// report them (USB speakerphones, desktop codecs, the sound server's control plugin).

#include "platform/alsa/AlsaMixerMapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesmira::platform
{
namespace
{
// Element descriptions, written the way amixer lists them.
struct El
{
    // The setters below touch only the fields of their own side, so whatever a case does not
    // mention keeps the default that AlsaMixerElement gives it.
    AlsaMixerElement e;
    explicit El(std::string name) { e.name = std::move(name); }
    // Fills the playback side and returns the same object, so sides can be chained in one
    // expression. The range is written even with volume false: El("Auto Gain Control").P(1, false,
    // true) is a pure switch that still carries 0..100, so code under test has to look at
    // hasPlaybackVolume and not at the range.
    El& P(std::uint32_t channels, bool volume = true, bool sw = true, long min = 0, long max = 100)
    {
        e.hasPlaybackVolume = volume;
        e.hasPlaybackSwitch = sw;
        e.playbackChannels = channels;
        e.playbackMin = min;
        e.playbackMax = max;
        return *this;
    }
    // Uses fields separate from those of P, so El("Mic").P(1).C(1) describes one element with both
    // a monitor side and a recording side, each with its own channels and range.
    El& C(std::uint32_t channels, bool volume = true, bool sw = true, long min = 0, long max = 100)
    {
        e.hasCaptureVolume = volume;
        e.hasCaptureSwitch = sw;
        e.captureChannels = channels;
        e.captureMin = min;
        e.captureMax = max;
        return *this;
    }
    // The order of the items matters: the expected mux lists and the sources below a waveIn line
    // follow it. Volume, switch and channel fields are left as they were.
    El& Enum(std::vector<std::string> items)
    {
        e.isCaptureEnum = true;
        e.enumItems = std::move(items);
        return *this;
    }
    // Changes only the active flag; the sides set before stay, which is why an inactive "Mic" is
    // still expected to yield its lines and controls, marked as disabled.
    El& Inactive()
    {
        e.active = false;
        return *this;
    }
    // The implicit conversion lets a braced list of El chains initialise a vector of
    // AlsaMixerElement. It returns a copy, which is needed because the chained setters return a
    // reference to a temporary that dies at the end of the full expression.
    operator AlsaMixerElement() const { return e; }
};

// Names line types and control types in one switch, which compiles only while all these constants
// have different values. An unlisted type comes out as its decimal number, so a failed comparison
// still shows what the mapping produced.
std::string TypeName(std::uint32_t type)
{
    switch (type)
    {
    case kComponentDstSpeakers:
        return "speakers";
    case kComponentDstWaveIn:
        return "waveIn";
    case kComponentSrcUndefined:
        return "undefined";
    case kComponentSrcLine:
        return "line";
    case kComponentSrcMicrophone:
        return "microphone";
    case kComponentSrcSynthesizer:
        return "synthesizer";
    case kComponentSrcCompactDisc:
        return "compactDisc";
    case kComponentSrcTelephone:
        return "telephone";
    case kComponentSrcPcSpeaker:
        return "pcSpeaker";
    case kComponentSrcWaveOut:
        return "waveOut";
    case kComponentSrcAuxiliary:
        return "auxiliary";
    case kComponentSrcAnalog:
        return "analog";
    case kControlTypeVolume:
        return "volume";
    case kControlTypeBass:
        return "bass";
    case kControlTypeTreble:
        return "treble";
    case kControlTypeMute:
        return "mute";
    case kControlTypeMux:
        return "mux";
    default:
        return std::to_string(type);
    }
}

// Volume and mute of one side share a letter, so the rendered text proves the side and the element
// of a binding but not its exact role. ControlIdsAndLineIdsFollowTheModel compares a role
// directly.
std::string RoleName(AlsaControlRole role)
{
    switch (role)
    {
    case AlsaControlRole::PlaybackVolume:
    case AlsaControlRole::PlaybackMute:
        return "p";
    case AlsaControlRole::CaptureVolume:
    case AlsaControlRole::CaptureMute:
        return "c";
    case AlsaControlRole::CaptureSource:
        return "enum";
    }
    // Reached only by a value outside the cases above; the switch has no default.
    return "?";
}

// One text per line: "<type> <name> x<channels>: <control>=<element>/<side> ...", sources indented;
// a list shows the names of the lines its items stand for; a disabled control ends with "!".
std::vector<std::string> Render(const AlsaMixerMapping& mapping,
                                const std::vector<AlsaMixerElement>& elements)
{
    std::vector<std::string> lines;
    // Turns the line id of a mux item back into a name. It searches the sources of every
    // destination but not the destinations themselves, and takes the first match, so the result is
    // meaningful only while line ids are unique. An item that points to no source shows as "?" and
    // fails the comparison.
    auto lineName = [&](std::uint32_t lineId) -> std::string
    {
        for (const MixerLineModel& d : mapping.model.destinations)
            for (const MixerLineModel& s : d.sources)
                if (s.lineId == lineId)
                    return s.name;
        return "?";
    };
    auto render = [&](const MixerLineModel& line, const std::string& indent)
    {
        // A line without controls ends right after the colon, as in "speakers Speakers x2:", so
        // missing controls are part of what the tests compare.
        std::string text = indent + TypeName(line.componentType) + " " + line.name + " x" +
                           std::to_string(line.channels) + ":";
        for (const MixerControlModel& control : line.controls)
        {
            // Looks the binding up by control id, not by position; at() throws for a control
            // without one, which fails the test. The binding holds an index, so elements must be
            // the same list, in the same order, that was given to MapAlsaElements.
            const AlsaControlBinding& binding = mapping.bindings.at(control.controlId);
            text += " " + TypeName(control.type) + "=" + elements[binding.element].name + "/" +
                    RoleName(binding.role);
            if (control.type == kControlTypeMux)
            {
                text += "[";
                for (std::size_t i = 0; i < control.listItems.size(); ++i)
                    text += (i ? "," : "") + lineName(control.listItems[i].lineId);
                text += "]";
                // The text shows the list entries but not the separate count in items, so the two
                // are compared here. The check is not fatal and rendering goes on.
                EXPECT_EQ(control.items, control.listItems.size());
            }
            if (control.flags & kControlFlagDisabled)
                text += "!";
        }
        lines.push_back(text);
    };
    // Each destination is followed directly by its own sources, so the position of an indented
    // line tells which destination it belongs to.
    for (const MixerLineModel& d : mapping.model.destinations)
    {
        render(d, "");
        for (const MixerLineModel& s : d.sources)
            render(s, "  ");
    }
    return lines;
}

struct MappingCase
{
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters, digits or underscores.
    const char* label;
    std::vector<AlsaMixerElement> elements;
    // Compared as a whole vector: a missing, extra or reordered line fails as much as a wrong one.
    std::vector<std::string> expected;
};

// Exists only to carry the parameter type. The instantiated tests run in the suite
// Devices/AlsaMapping, apart from the plain AlsaMapping tests below.
class AlsaMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(AlsaMapping, MapsTheElementsOntoLines)
{
    const MappingCase& c = GetParam();
    const AlsaMixerMapping mapping = MapAlsaElements("hw:1", c.elements);
    EXPECT_EQ(Render(mapping, c.elements), c.expected);
    // Line ids are unique, and every control has a binding to an element of the list.
    std::vector<std::uint32_t> ids;
    for (const MixerLineModel& d : mapping.model.destinations)
    {
        ids.push_back(d.lineId);
        for (const MixerLineModel& s : d.sources)
            ids.push_back(s.lineId);
    }
    // adjacent_find sees only equal neighbours, so the ids must be sorted first for it to find any
    // duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (const auto& [id, binding] : mapping.bindings)
        EXPECT_LT(binding.element, c.elements.size());
}

// The tables also fix order and fallbacks. Playback sources follow the element list, while capture
// sources follow the enumeration items; in DesktopHdaCodec "Digital", which is no item, comes
// after them. An item whose element has no capture side becomes a line of one channel without
// controls, but in UsbCaptureSourceEnum "Line" has one and keeps its two channels, volume and
// mute. With neither "Capture" nor an enumeration, a lone "Mic" serves both the waveIn line and
// its source. A side without elements gets no destination, and an empty list gives an empty model.
INSTANTIATE_TEST_SUITE_P(
    Devices, AlsaMapping,
    ::testing::Values(
        // USB speakerphone (Olvek Speak 510): playback "PCM", capture only "Mic" with volume and switch.
        MappingCase{"UsbSpeakerphoneMicOnly",
                    {El("PCM").P(2, true, true, 0, 11), El("Mic").C(1, true, true, 0, 7)},
                    {"speakers Speakers x2:", "  waveOut PCM x2: volume=PCM/p mute=PCM/p",
                     "waveIn Mic x1: volume=Mic/c mute=Mic/c",
                     "  microphone Mic x1: volume=Mic/c mute=Mic/c"}},
        // USB speakerphone with a sidetone: "Mic" has a playback side (the monitor) and a capture side.
        MappingCase{"UsbSpeakerphoneSidetone",
                    {El("Speaker").P(2, true, true, 0, 151),
                     El("Mic").P(1, true, true, 0, 32).C(1, true, true, 0, 16)},
                    {"speakers Speaker x2: volume=Speaker/p mute=Speaker/p",
                     "  microphone Mic x1: volume=Mic/p mute=Mic/p", "waveIn Mic x1: volume=Mic/c mute=Mic/c",
                     "  microphone Mic x1: volume=Mic/c mute=Mic/c"}},
        // USB audio chip (C-Media CM108 based speakerphone) with a "Capture Source" enumeration.
        MappingCase{
            "UsbCaptureSourceEnum",
            {El("Speaker").P(2, true, true, 0, 151),
             El("Mic").P(1, true, true, 0, 32).C(1, true, true, 0, 16),
             El("Line").P(2, true, true, 0, 32).C(2, true, true, 0, 16),
             El("Auto Gain Control").P(1, false, true), El("Capture Source").Enum({"Mic", "Line"})},
            {"speakers Speaker x2: volume=Speaker/p mute=Speaker/p",
             "  microphone Mic x1: volume=Mic/p mute=Mic/p", "  line Line x2: volume=Line/p mute=Line/p",
             "waveIn Capture x1: mux=Capture Source/enum[Mic,Line]",
             "  microphone Mic x1: volume=Mic/c mute=Mic/c", "  line Line x2: volume=Line/c mute=Line/c"}},
        // USB headset whose only playback element carries the product's name.
        MappingCase{
            "UsbProductNamedElement",
            {El("Olvek SPEAK 410 USB").P(2, true, true, 0, 20), El("Mic").C(1, true, true, 0, 7).Inactive()},
            {"speakers Olvek SPEAK 410 USB x2: volume=Olvek SPEAK 410 USB/p mute=Olvek SPEAK 410 USB/p",
             "waveIn Mic x1: volume=Mic/c! mute=Mic/c!", "  microphone Mic x1: volume=Mic/c! mute=Mic/c!"}},
        // USB speakerphone whose playback volume is "PCM", with an "Auto Gain Control" switch: a switch
        // is no master (the set-up would switch it on at every start), so the speakers have no controls.
        MappingCase{"UsbPcmWithAgcSwitch",
                    {El("PCM").P(2, true, true, 0, 11), El("Auto Gain Control").P(1, false, true),
                     El("Mic").C(1, true, true, 0, 7)},
                    {"speakers Speakers x2:", "  waveOut PCM x2: volume=PCM/p mute=PCM/p",
                     "waveIn Mic x1: volume=Mic/c mute=Mic/c",
                     "  microphone Mic x1: volume=Mic/c mute=Mic/c"}},
        // The product-named element stays the master beside an "Auto Gain Control" switch.
        MappingCase{
            "UsbProductNamedElementWithAgcSwitch",
            {El("Auto Gain Control").P(1, false, true), El("Olvek SPEAK 410 USB").P(2, true, true, 0, 20),
             El("Mic").C(1, true, true, 0, 7)},
            {"speakers Olvek SPEAK 410 USB x2: volume=Olvek SPEAK 410 USB/p mute=Olvek SPEAK 410 USB/p",
             "waveIn Mic x1: volume=Mic/c mute=Mic/c", "  microphone Mic x1: volume=Mic/c mute=Mic/c"}},
        // Desktop HD-audio codec (Realtek ALC892): outputs and boosts are left alone; "Input Source"
        // chooses the capture input.
        MappingCase{
            "DesktopHdaCodec",
            {El("Master").P(1, true, true, 0, 87), El("Headphone").P(2, true, true, 0, 87),
             El("PCM").P(2, true, false, 0, 255), El("Front").P(2, true, true, 0, 87),
             El("Surround").P(2, true, true, 0, 87), El("Center").P(1, true, true, 0, 87),
             El("LFE").P(1, true, true, 0, 87), El("Line").P(2, true, true, 0, 31),
             El("Mic").P(2, true, true, 0, 31), El("Front Mic").P(2, true, true, 0, 31),
             El("Mic Boost").P(2, true, false, 0, 3).C(2, true, false, 0, 3),
             El("Front Mic Boost").P(2, true, false, 0, 3).C(2, true, false, 0, 3),
             El("IEC958").P(1, false, true), El("Beep").P(1, true, true, 0, 7),
             El("Capture").C(2, true, true, 0, 63), El("Digital").C(2, true, false, 0, 120),
             El("Input Source").Enum({"Mic", "Front Mic", "Line"})},
            {"speakers Master x1: volume=Master/p mute=Master/p", "  waveOut PCM x2: volume=PCM/p",
             "  line Line x2: volume=Line/p mute=Line/p", "  microphone Mic x2: volume=Mic/p mute=Mic/p",
             "  microphone Front Mic x2: volume=Front Mic/p mute=Front Mic/p",
             "  pcSpeaker Beep x1: volume=Beep/p mute=Beep/p",
             "waveIn Capture x2: volume=Capture/c mute=Capture/c mux=Input Source/enum[Mic,Front Mic,Line]",
             "  microphone Mic x1:", "  microphone Front Mic x1:", "  line Line x1:",
             "  undefined Digital x2: volume=Digital/c"}},
        // AC'97 desktop codec with tone controls and "Capture Source".
        MappingCase{
            "DesktopAc97WithTone",
            {El("Master").P(2, true, true, 0, 31), El("Master Mono").P(1, true, true, 0, 31),
             El("Tone Control - Bass").P(2, true, false, 0, 15),
             El("Tone Control - Treble").P(2, true, false, 0, 15),
             El("Tone Control - Switch").P(1, false, true), El("PCM").P(2, true, true, 0, 31),
             El("Line").P(2, true, true, 0, 31), El("CD").P(2, true, true, 0, 31),
             El("Mic").P(1, true, true, 0, 31), El("Mic Boost (+20dB)").P(1, false, true),
             El("Video").P(2, true, true, 0, 31), El("Phone").P(1, true, true, 0, 31),
             El("Aux").P(2, true, true, 0, 31), El("PC Speaker").P(1, true, true, 0, 15),
             El("Capture").C(2, true, true, 0, 15),
             El("Capture Source").Enum({"Mic", "CD", "Video", "Aux", "Line", "Mix", "Mix Mono", "Phone"})},
            {"speakers Master x2: volume=Master/p mute=Master/p bass=Tone Control - Bass/p treble=Tone "
             "Control - Treble/p",
             "  waveOut PCM x2: volume=PCM/p mute=PCM/p", "  line Line x2: volume=Line/p mute=Line/p",
             "  compactDisc CD x2: volume=CD/p mute=CD/p", "  microphone Mic x1: volume=Mic/p mute=Mic/p",
             "  analog Video x2: volume=Video/p mute=Video/p",
             "  telephone Phone x1: volume=Phone/p mute=Phone/p",
             "  auxiliary Aux x2: volume=Aux/p mute=Aux/p",
             "  pcSpeaker PC Speaker x1: volume=PC Speaker/p mute=PC Speaker/p",
             "waveIn Capture x2: volume=Capture/c mute=Capture/c mux=Capture "
             "Source/enum[Mic,CD,Video,Aux,Line,Mix,Mix Mono,Phone]",
             "  microphone Mic x1:", "  compactDisc CD x1:", "  analog Video x1:", "  auxiliary Aux x1:",
             "  line Line x1:", "  undefined Mix x1:", "  undefined Mix Mono x1:", "  telephone Phone x1:"}},
        // The sound server's control plugin: its sink and source volumes and mutes.
        MappingCase{"PulseControlPlugin",
                    {El("Master").P(2, true, true, 0, 65536), El("Capture").C(2, true, true, 0, 65536)},
                    {"speakers Master x2: volume=Master/p mute=Master/p",
                     "waveIn Capture x2: volume=Capture/c mute=Capture/c"}},
        MappingCase{"PlaybackOnly",
                    {El("PCM").P(2)},
                    {"speakers Speakers x2:", "  waveOut PCM x2: volume=PCM/p mute=PCM/p"}},
        MappingCase{"NoElements", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AlsaMapping, ControlIdsAndLineIdsFollowTheModel)
{
    const std::vector<AlsaMixerElement> elements{El("Speaker").P(2), El("Mic").C(1)};
    const AlsaMixerMapping mapping = MapAlsaElements("hw:2", elements);
    EXPECT_EQ(mapping.model.name, "hw:2");
    // Fatal on purpose: the next lines index both destinations, which would be undefined behaviour
    // on a shorter vector.
    ASSERT_EQ(mapping.model.destinations.size(), 2u);
    EXPECT_EQ(mapping.model.destinations[0].lineId, MixerDestinationLineId(0));
    EXPECT_EQ(mapping.model.destinations[1].sources[0].lineId, MixerSourceLineId(1, 0));
    // The mute is the second control, after the volume. Going through its control id checks that
    // model and bindings agree, and the role is compared exactly.
    EXPECT_EQ(mapping.bindings.at(mapping.model.destinations[0].controls[1].controlId).role,
              AlsaControlRole::PlaybackMute);
}

struct SourceNameCase
{
    const char* name;
    // Zero means that the name is not taken as a source.
    std::uint32_t type;
};

TEST(AlsaMapping, SourceTypesByName)
{
    // Pairs such as "Mic" and "Mic Boost", or "Line In" and "Line Out", show that containing a
    // known word is not enough: the second name of each must give 0.
    const std::vector<SourceNameCase> cases{
        {"PCM", kComponentSrcWaveOut},
        {"Wave", kComponentSrcWaveOut},
        {"Mic", kComponentSrcMicrophone},
        {"Front Mic", kComponentSrcMicrophone},
        {"Internal Mic", kComponentSrcMicrophone},
        {"Headset Mic", kComponentSrcMicrophone},
        {"Sidetone", kComponentSrcMicrophone},
        {"Mic Boost", 0},
        {"Line", kComponentSrcLine},
        {"Line In", kComponentSrcLine},
        {"Front Line", kComponentSrcLine},
        {"Line Out", 0},
        {"CD", kComponentSrcCompactDisc},
        {"Aux", kComponentSrcAuxiliary},
        {"Phone", kComponentSrcTelephone},
        {"Beep", kComponentSrcPcSpeaker},
        {"PC Speaker", kComponentSrcPcSpeaker},
        {"Synth", kComponentSrcSynthesizer},
        {"Video", kComponentSrcAnalog},
        {"Master", 0},
        {"Headphone", 0},
        {"Speaker", 0},
        {"IEC958", 0},
        {"Auto Gain Control", 0},
    };
    for (const SourceNameCase& c : cases)
        EXPECT_EQ(AlsaSourceType(c.name), c.type) << c.name;
}

TEST(AlsaMapping, LevelsScaleLinearlyOntoTheElementRange)
{
    struct Case
    {
        std::uint32_t level;
        long min;
        long max;
        long expected;
    };
    // Full scale is 65535 and results round to nearest: 40000 on 0..65536 is 40000.61, hence
    // 40001, and 32768 is just above 32768.5, hence 32769. On 0..100, 32768 gives 50.0008 and so
    // 50. A level above full scale is held at the maximum: 70000 on 0..31 would otherwise come to
    // 33. An empty range (5..5) or a reversed one (7..3) yields its minimum, with no division or
    // scaling showing through.
    const std::vector<Case> cases{
        {0, 0, 100, 0},           {65535, 0, 100, 100},   {32768, 0, 100, 50},   {40000, 0, 65536, 40001},
        {32768, 0, 65536, 32769}, {0, -10239, 0, -10239}, {65535, -10239, 0, 0}, {70000, 0, 31, 31},
        {65535, 5, 5, 5},         {100, 7, 3, 7},
    };
    // The streamed text names the level and range, since the two numbers of a failed comparison
    // alone would not tell which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(AlsaVolumeFromLevel(c.level, c.min, c.max), c.expected)
            << c.level << " on " << c.min << ".." << c.max;
}

} // namespace
} // namespace tesmira::platform
