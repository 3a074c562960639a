// Finding a wave device's mixer by product name, and the destination line of a kind on it.

#include "MixerTestSupport.h"

#include "mixer/CAudioDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace tesmira::mixer::test
{
namespace
{
using platform::MixerResult;
using platform::VirtualMixerBuilder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Mixers with one speaker destination each; capture device k is listed under mixer `mixerOf[k]`
// (a device listed nowhere has no known mixer).
std::unique_ptr<platform::VirtualMixerService>
MixersForDevices(int mixerCount, const std::vector<std::optional<int>>& mixerOf)
{
    VirtualMixerBuilder builder;
    for (int m = 0; m < mixerCount; ++m)
    {
        std::vector<int> devices;
        for (std::size_t k = 0; k < mixerOf.size(); ++k)
        {
            // An empty optional never equals a number, so such a device is listed under no mixer
            // and the service has no answer for it.
            if (mixerOf[k] == m)
                devices.push_back(static_cast<int>(k));
        }
        // The same list serves capture and playback, which lets one case run in both directions
        // with the same expected mixer.
        builder.Mixer("mixer " + std::to_string(m)).CaptureDevices(devices).PlaybackDevices(devices);
        builder.Destination(platform::kComponentDstSpeakers).Control(platform::kControlTypeVolume);
    }
    return BuildMixers(builder);
}

// Describes the wave devices, the mixer each belongs to, one search and its result.
struct SearchCase
{
    const char* label;
    std::vector<std::string> names;
    std::vector<std::optional<int>> mixerOf;
    // Matters beyond the devices' own mixers: whether a second mixer exists changes the answer for
    // a device 1 that shares mixer 0 with device 0.
    int mixerCount;
    std::string search;
    bool exact;
    // The number of the mixer, not of the wave device that matched; -1 when no name matched.
    int expected;
    std::string expectedName; // empty when nothing is found
};

class DeviceSearch : public ::testing::TestWithParam<SearchCase>
{
};

// Runs each case once for capture and once for playback.
TEST_P(DeviceSearch, FindsTheMixerOfTheFirstMatchingDevice)
{
    const SearchCase& c = GetParam();
    for (bool capture : {true, false})
    {
        SCOPED_TRACE(capture ? "capture" : "playback");
        // The names are given to one direction only and the other list stays empty, so a search
        // through the wrong list would find nothing.
        FakeWaveDevices waves(capture ? c.names : std::vector<std::string>{},
                              capture ? std::vector<std::string>{} : c.names);
        auto mixers = MixersForDevices(c.mixerCount, c.mixerOf);
        CAudioDevice device(waves, *mixers);
        const int result = capture ? device.FindWaveInDevice(c.search, c.exact)
                                   : device.FindWaveOutDevice(c.search, c.exact);
        EXPECT_EQ(result, c.expected);
        // The stored name is the device's full name, not the search text: looking for "Kuvo QL510"
        // inside names leaves "USB Kuvo QL510" here.
        EXPECT_EQ(device.DeviceName(), c.expectedName);
        // Card never takes the -1 of a failed search; on a new object it still says 0.
        EXPECT_EQ(device.Card(), c.expected == -1 ? 0 : c.expected);
    }
}

const std::string k31 = "Echo Cancelling Speakerphone AB"; // the longest name a device reports

// The reported mixer is normally taken as it is, with 0 when none is known. The exception is
// device 1 reported on mixer 0 along with device 0: with mixers {0, 0} and two mixers present,
// "Beta" gives 1, but with one mixer it gives 0. If device 0 is on mixer 1 or its mixer is
// unknown, "Beta" stays on mixer 0. An exact search compares whole names, so a text of 32
// characters cannot match a name of 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSearch,
    ::testing::Values(
        SearchCase{"DuplicateNamesLowerNumberWins",
                   {"Kuvo QL510", "Kuvo QL510"},
                   {1, 0},
                   2,
                   "Kuvo QL510",
                   true,
                   1,
                   "Kuvo QL510"},
        SearchCase{"ExactLongerThan31NeverMatches", {k31}, {0}, 1, k31 + "C", true, -1, ""},
        SearchCase{"ExactWholeName",
                   {"USB Kuvo QL510", "Kuvo QL510"},
                   {0, 1},
                   2,
                   "Kuvo QL510",
                   true,
                   1,
                   "Kuvo QL510"},
        SearchCase{"ContainingFindsFirst",
                   {"USB Kuvo QL510", "Kuvo QL510"},
                   {1, 0},
                   2,
                   "Kuvo QL510",
                   false,
                   1,
                   "USB Kuvo QL510"},
        SearchCase{"ContainingIsCaseSensitive", {"Kuvo QL510"}, {0}, 1, "kuvo", false, -1, ""},
        SearchCase{"EmptyContainingMatchesDeviceZero", {"Alpha", "Beta"}, {1, 0}, 2, "", false, 1, "Alpha"},
        SearchCase{"EmptyExactMatchesNothing", {"Alpha", "Beta"}, {0, 1}, 2, "", true, -1, ""},
        SearchCase{"DeviceOneOnMixerZeroTwoMixers", {"Alpha", "Beta"}, {0, 0}, 2, "Beta", true, 1, "Beta"},
        SearchCase{"DeviceOneOnMixerZeroOneMixer", {"Alpha", "Beta"}, {0, 0}, 1, "Beta", true, 0, "Beta"},
        SearchCase{"DeviceZeroOnOtherMixer", {"Alpha", "Beta"}, {1, 0}, 2, "Beta", true, 0, "Beta"},
        SearchCase{
            "OtherDeviceMixerUnknown", {"Alpha", "Beta"}, {std::nullopt, 0}, 2, "Beta", true, 0, "Beta"},
        SearchCase{"DeviceZeroUsesReportedMixer", {"Alpha", "Beta"}, {1, 1}, 2, "Alpha", true, 1, "Alpha"},
        SearchCase{
            "MatchedDeviceMixerUnknownTakesZero", {"Alpha"}, {std::nullopt}, 2, "Alpha", true, 0, "Alpha"},
        SearchCase{"NoDevices", {}, {}, 1, "Alpha", false, -1, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The return value is the only sign of a failed search. Card and DeviceName go on describing the
// earlier match, so a caller has to check the result before using them.
TEST(DeviceSearch, FailedSearchKeepsTheLastMatch)
{
    FakeWaveDevices waves({"Alpha", "Beta"}, {});
    auto mixers = MixersForDevices(2, {0, 1});
    CAudioDevice device(waves, *mixers);
    ASSERT_EQ(device.FindWaveInDevice("Beta", true), 1);
    EXPECT_EQ(device.FindWaveInDevice("Gamma", false), -1);
    EXPECT_EQ(device.Card(), 1);
    EXPECT_EQ(device.DeviceName(), "Beta");
}

// The destinations of one mixer in order, the kind asked for and the index of the line that should
// be found, or -1.
struct LineCase
{
    const char* label;
    std::vector<std::uint32_t> destinations;
    int kind;
    int expected;
};

class LineSearch : public ::testing::TestWithParam<LineCase>
{
};

// No search for a device comes first, so FindLineNumber works on mixer 0, the only one built.
// Finding no line of the kind is an ordinary answer and must not bring up a message.
TEST_P(LineSearch, FindsTheFirstDestinationOfTheKind)
{
    const LineCase& c = GetParam();
    VirtualMixerBuilder builder;
    builder.Mixer("m");
    for (std::uint32_t type : c.destinations)
        builder.Destination(type);
    auto mixers = BuildMixers(builder);
    FakeWaveDevices waves;
    PromptScope prompts;
    CAudioDevice device(waves, *mixers);
    EXPECT_EQ(device.FindLineNumber(c.kind), c.expected);
    EXPECT_THAT(prompts.Texts(), IsEmpty());
}

constexpr std::uint32_t kSpk = platform::kComponentDstSpeakers;
constexpr std::uint32_t kIn = platform::kComponentDstWaveIn;
constexpr std::uint32_t kUndef = platform::kComponentDstUndefined;

// Kind 0 accepts wave inputs only, kind 1 accepts speakers and also undefined destinations, and
// any other number matches nothing. The first match wins: for undefined then speakers, kind 1
// gives index 0 and not 1.
INSTANTIATE_TEST_SUITE_P(Cases, LineSearch,
                         ::testing::Values(LineCase{"SpeakersThenWaveInRecording", {kSpk, kIn}, 0, 1},
                                           LineCase{"SpeakersThenWaveInPlayback", {kSpk, kIn}, 1, 0},
                                           LineCase{"UndefinedCountsAsPlayback", {kUndef, kSpk}, 1, 0},
                                           LineCase{"UndefinedIsNotRecording", {kUndef, kSpk}, 0, -1},
                                           LineCase{"NoWaveIn", {kSpk}, 0, -1},
                                           LineCase{"OtherKindMatchesNothing", {kSpk, kIn, kUndef}, 2, -1},
                                           LineCase{"NegativeKindMatchesNothing", {kSpk, kIn}, -1, -1},
                                           LineCase{"NoDestinations", {}, 1, -1}),
                         [](const auto& info) { return std::string(info.param.label); });

// A result code for a failing line read and the full message that it has to produce.
struct LineErrorCase
{
    MixerResult error;
    std::string text;
};

class LineInfoErrors : public ::testing::TestWithParam<LineErrorCase>
{
};

// Mixer 1 has three destinations: an unreadable wave input, speakers and a second wave input. The
// first has the right kind but cannot be read, so the search reports it and goes on to index 2.
TEST_P(LineInfoErrors, ReportsEachUnreadableDestinationAndGoesOn)
{
    const LineErrorCase& c = GetParam();
    VirtualMixerBuilder builder;
    builder.Mixer("m0").Destination(kSpk);
    builder.Mixer("m1").CaptureDevices({0});
    builder.Destination(kIn).UnreadableLine(c.error).Destination(kSpk).Destination(kIn);
    auto mixers = BuildMixers(builder);
    FakeWaveDevices waves({"Alpha"}, {});
    PromptScope prompts;
    CAudioDevice device(waves, *mixers);
    // Moves the object from mixer 0 to mixer 1. The card number 1 in the expected messages comes
    // from this match.
    ASSERT_EQ(device.FindWaveInDevice("Alpha", true), 1);

    EXPECT_EQ(device.FindLineNumber(CAudioDevice::kRecording), 2);
    // One unreadable destination gives one box; the readable ones passed on the way add none.
    ASSERT_EQ(prompts.prompt.Count(), 1u);
    const platform::PromptRequest box = prompts.prompt.Requests()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "FindLineNumber");
    EXPECT_EQ(box.buttons, platform::PromptButtons::Ok);
    EXPECT_FALSE(box.ownedByWindow);
}

// Known codes are shown by name and number. A code without a name, here 7, is shown as the number
// alone, with the rest of the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Codes, LineInfoErrors,
    ::testing::Values(
        LineErrorCase{
            MixerResult::BadDeviceId,
            "mixerGetLineInfo Error MMSYSERR_BADDEVICEID 2:  m_iCard = 1   mxLine.dwDestination = 0   \n"},
        LineErrorCase{
            MixerResult::InvalidHandle,
            "mixerGetLineInfo Error MMSYSERR_INVALHANDLE 5:  m_iCard = 1   mxLine.dwDestination = 0   \n"},
        LineErrorCase{
            MixerResult::NoDriver,
            "mixerGetLineInfo Error MMSYSERR_NODRIVER 6:  m_iCard = 1   mxLine.dwDestination = 0   \n"},
        LineErrorCase{
            MixerResult::InvalidFlag,
            "mixerGetLineInfo Error MMSYSERR_INVALFLAG 10:  m_iCard = 1   mxLine.dwDestination = 0   \n"},
        LineErrorCase{
            MixerResult::InvalidParam,
            "mixerGetLineInfo Error MMSYSERR_INVALPARAM 11:  m_iCard = 1   mxLine.dwDestination = 0   \n"},
        LineErrorCase{
            MixerResult::InvalidLine,
            "mixerGetLineInfo Error MIXERR_INVALLINE 1024:  m_iCard = 1   mxLine.dwDestination = 0   \n"},
        LineErrorCase{static_cast<MixerResult>(7),
                      "mixerGetLineInfo Error 7:  m_iCard = 1   mxLine.dwDestination = 0   \n"}));

// The mixer does have a wave input, but its capabilities cannot be read, so the destinations are
// not searched and the user gets a message.
TEST(LineSearch, UnreadableMixerSaysNoMixers)
{
    VirtualMixerBuilder builder;
    builder.Mixer("m").UnreadableCapabilities().Destination(kIn);
    auto mixers = BuildMixers(builder);
    FakeWaveDevices waves;
    PromptScope prompts;
    CAudioDevice device(waves, *mixers);
    EXPECT_EQ(device.FindLineNumber(CAudioDevice::kRecording), -1);
    ASSERT_THAT(prompts.Texts(), ElementsAre("No mixers \n"));
    EXPECT_EQ(prompts.prompt.Requests()[0].caption, "FindLineNumber");
}

// Unlike a mixer that exists and cannot be read, the complete absence of mixers gives -1 without a
// message.
TEST(LineSearch, NoMixerAtAllIsSilent)
{
    auto mixers = BuildMixers(VirtualMixerBuilder{});
    FakeWaveDevices waves;
    PromptScope prompts;
    CAudioDevice device(waves, *mixers);
    EXPECT_EQ(device.FindLineNumber(CAudioDevice::kPlayback), -1);
    EXPECT_THAT(prompts.Texts(), IsEmpty());
}

// A failed search has no effect on the mixer in use: before any match that is mixer 0, afterwards
// the mixer of the last match.
TEST(LineSearch, WorksOnMixerZeroOrTheLastMatchAfterAFailedSearch)
{
    VirtualMixerBuilder builder;
    builder.Mixer("m0").Destination(kSpk);
    builder.Mixer("m1").CaptureDevices({0}).Destination(kSpk).Destination(kIn);
    auto mixers = BuildMixers(builder);
    FakeWaveDevices waves({"Alpha"}, {});
    CAudioDevice device(waves, *mixers);

    EXPECT_EQ(device.FindWaveInDevice("Nothing", true), -1);
    EXPECT_EQ(device.FindLineNumber(CAudioDevice::kRecording), -1); // mixer 0 has no wave input
    ASSERT_EQ(device.FindWaveInDevice("Alpha", true), 1);
    EXPECT_EQ(device.FindWaveInDevice("Nothing", true), -1);
    // The last search failed, yet the answer still comes from m1, where the wave input is
    // destination 1.
    EXPECT_EQ(device.FindLineNumber(CAudioDevice::kRecording), 1);
}

} // namespace
} // namespace tesmira::mixer::test
