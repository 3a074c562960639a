// The "mixers" member of a virtual scenario file, read into the virtual mixer service.

#include "platform/virtual/VirtualMixerScenarioParser.h"
#include "platform/virtual/VirtualMixerService.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tesmira::platform
{
namespace
{
// Gives fromJson's result straight on without looking at a parse error. Text that is not valid
// JSON yields an empty object, which reads like a file without mixers, so a slip in a test's
// literal shows up as missing mixers and not as a syntax error.
std::optional<VirtualMixerScenario> Parse(const char* json, std::string& error)
{
    return ParseVirtualMixers(QJsonDocument::fromJson(json).object(), error);
}

// Positions in these lists are the indices the tests use: mixer 1 is the speakerphone, its
// destination 0 the speakers and its destination 1 the recording line. The mux names its items in
// both ways the parser takes, "Microphone" by name and 1 by position among the sources, which is
// "Line". Adding or moving an entry shifts the expected numbers below.
constexpr const char* kSpeakerphone = R"({
  "captureDevices": [ { "name": "Kuvo QL510 Mic" } ],
  "mixers": [
    { "name": "onboard", "playbackDevices": [1] },
    {
      "name": "Kuvo QL510",
      "captureDevices": [0],
      "playbackDevices": [0],
      "destinations": [
        { "type": "speakers", "name": "Speakers", "channels": 2,
          "controls": [ { "type": "volume", "values": [100, 200] }, { "type": "mute", "values": [1] },
                        { "type": "treble", "disabled": true } ],
          "sources": [ { "type": "waveOut", "name": "Wave", "channels": 2, "controls": [ { "type": "volume" } ] },
                       { "type": "line", "name": "Line In", "lineInfoError": 1024 } ] },
        { "type": "waveIn", "name": "Recording Control",
          "controls": [ { "type": "mux", "items": ["Microphone", 1], "values": [0, 1], "unreadable": true } ],
          "sources": [ { "type": "microphone", "name": "Microphone", "controls": [ { "type": "volume" } ] },
                       { "type": 4098, "name": "Line" } ] }
      ]
    }
  ]
})";

TEST(VirtualMixerScenario, ReadsMixersLinesControlsAndDeviceMapping)
{
    std::string error;
    auto scenario = Parse(kSpeakerphone, error);
    ASSERT_TRUE(scenario.has_value()) << error;
    VirtualMixerService mixers(*scenario);

    // The mapping comes from the device ids each mixer lists: capture device 0 is in the second
    // mixer's list, playback device 1 in the first's. No mixer lists capture device 1, so it has
    // no mixer at all.
    EXPECT_EQ(mixers.MixerCount(), 2);
    EXPECT_EQ(mixers.MixerOfCaptureDevice(0), 1);
    EXPECT_EQ(mixers.MixerOfPlaybackDevice(1), 0);
    EXPECT_EQ(mixers.MixerOfCaptureDevice(1), std::nullopt);

    std::uint32_t destinations = 0;
    ASSERT_EQ(mixers.GetDestinationCount(1, destinations), MixerResult::NoError);
    EXPECT_EQ(destinations, 2u);
    MixerLineInfo line;
    ASSERT_EQ(mixers.GetDestinationInfo(1, 0, line), MixerResult::NoError);
    EXPECT_EQ(line.componentType, kComponentDstSpeakers);
    EXPECT_EQ(line.channels, 2u);
    // Both sources count as connections, even "Line In", whose information cannot be read. The
    // disabled treble likewise counts among the three controls.
    EXPECT_EQ(line.connections, 2u);
    EXPECT_EQ(line.controls, 3u);
    // The arguments are mixer, destination and source. This is "Line In", where lineInfoError
    // makes the query fail although the line exists.
    EXPECT_EQ(mixers.GetSourceInfo(1, 0, 1, line), MixerResult::InvalidLine);

    MixerControlInfo treble;
    ASSERT_EQ(mixers.GetLineControl(1, MixerDestinationLineId(0), kControlTypeTreble, treble),
              MixerResult::NoError);
    EXPECT_EQ(treble.flags, kControlFlagDisabled);
    // A source of -1 picks the control of the destination line itself. The "Wave" source has a
    // volume too, but without the values 100 and 200.
    EXPECT_EQ(mixers.Values(1, *mixers.ControlId(1, 0, -1, kControlTypeVolume)),
              (std::vector<std::uint32_t>{100, 200}));

    MixerControlInfo mux;
    ASSERT_EQ(mixers.GetLineControl(1, MixerDestinationLineId(1), kControlTypeMux, mux),
              MixerResult::NoError);
    EXPECT_EQ(mux.items, 2u);
    std::vector<MixerListItem> items;
    ASSERT_EQ(mixers.GetListItems(1, mux.controlId, 2, items), MixerResult::NoError);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].lineId, MixerSourceLineId(1, 0));
    EXPECT_EQ(items[1].name, "Line");
    std::vector<std::uint32_t> values;
    // "unreadable" affects only the reading of values: the control's description and its list
    // items were fetched without error just above.
    EXPECT_EQ(mixers.GetBooleans(1, mux.controlId, 2, values), MixerResult::InvalidHandle);
    // Source 1 gave its type as the number 4098 instead of a name, and has to come back as the
    // line component.
    ASSERT_EQ(mixers.GetSourceInfo(1, 1, 1, line), MixerResult::NoError);
    EXPECT_EQ(line.componentType, kComponentSrcLine);
}

TEST(VirtualMixerScenario, WritesAreCheckedAndKept)
{
    std::string error;
    auto scenario = Parse(kSpeakerphone, error);
    ASSERT_TRUE(scenario.has_value()) << error;
    // Each test builds its own service, since writes change the values and add to the record
    // checked at the end.
    VirtualMixerService mixers(*scenario);
    const std::uint32_t volume = *mixers.ControlId(1, 0, -1, kControlTypeVolume);
    const std::uint32_t mute = *mixers.ControlId(1, 0, -1, kControlTypeMute);

    // One value for a line of two channels is spread over both, so {7} is kept as {7, 7}.
    EXPECT_EQ(mixers.SetUnsigned(1, volume, {7}), MixerResult::NoError);
    EXPECT_EQ(mixers.Values(1, volume), (std::vector<std::uint32_t>{7, 7}));
    EXPECT_EQ(mixers.SetUnsigned(1, volume, {1, 2, 3}),
              MixerResult::InvalidParam);                                   // more channels than the line
    EXPECT_EQ(mixers.SetUnsigned(1, mute, {1}), MixerResult::InvalidParam); // a switch is not a fader
    // Two values are refused for the mute although its line has two channels and the volume next
    // to it holds two.
    EXPECT_EQ(mixers.SetBooleans(1, mute, {0, 0}), MixerResult::InvalidParam);
    EXPECT_EQ(mixers.SetBooleans(1, mute, {0}), MixerResult::NoError);
    // The control id belongs to mixer 1, so mixer 0 does not know it. Mixer 5 does not exist,
    // which is reported as a different error.
    EXPECT_EQ(mixers.SetBooleans(0, mute, {0}), MixerResult::InvalidControl);
    EXPECT_EQ(mixers.SetBooleans(5, mute, {0}), MixerResult::BadDeviceId);
    // Only accepted writes are recorded. Of the seven attempts above, the volume {7} and the mute
    // {0} went through, so the mute is at index 1.
    ASSERT_EQ(mixers.Writes().size(), 2u);
    EXPECT_EQ(mixers.Writes()[1].controlId, mute);
}

TEST(VirtualMixerScenario, FileWithoutMixersHasNone)
{
    std::string error;
    // A missing member is no error and gives an empty list, whereas a "mixers" of the wrong kind
    // is refused in the next test.
    auto scenario = Parse(R"({ "captureDevices": [] })", error);
    ASSERT_TRUE(scenario.has_value()) << error;
    EXPECT_TRUE(scenario->mixers.empty());
}

TEST(VirtualMixerScenario, MalformedMixersAreRefusedWithAReason)
{
    // Each row pairs a scenario with a fragment of the message it must give, so the rest of the
    // wording may change freely. The channel rows stand on both sides of the accepted range: 0 is
    // too few, 33 is the first count too many. The last row puts its count on a source, so the
    // limit has to hold there as well as on destinations.
    const std::vector<std::pair<const char*, const char*>> cases{
        {R"({ "mixers": 3 })", "\"mixers\" must be a list"},
        {R"({ "mixers": [ { "destinations": [ { "type": "loudspeaker" } ] } ] })", "unknown line type"},
        {R"({ "mixers": [ { "destinations": [ { "type": "waveIn", "controls": [ { "type": "knob" } ] } ] } ] })",
         "unknown control type"},
        {R"({ "mixers": [ { "destinations": [ { "type": "waveIn", "controls": [ { "type": "mux", "items": ["Mic"] } ] } ] } ] })",
         "names no source"},
        {R"({ "mixers": [ { "captureDevices": "all" } ] })", "lists of device ids"},
        {R"({ "mixers": [ { "destinations": [ { "type": "speakers", "channels": 0 } ] } ] })", "at least 1"},
        // Counts the service would size its values by: negative (read as 2^32 - 1 before) or too many.
        {R"({ "mixers": [ { "destinations": [ { "type": "speakers", "channels": -1 } ] } ] })", "at most 32"},
        {R"({ "mixers": [ { "destinations": [ { "type": "speakers", "channels": 33 } ] } ] })", "at most 32"},
        {R"({ "mixers": [ { "destinations": [ { "type": "speakers" }, { "type": "waveIn",
             "sources": [ { "type": "microphone", "channels": 4000000000 } ] } ] } ] })",
         "at most 32"},
    };
    for (const auto& [json, reason] : cases)
    {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // search for this one.
        std::string error;
        EXPECT_FALSE(Parse(json, error).has_value()) << json;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace tesmira::platform
