// The set-up of the record and playback lines at the start of a transport, and the three controls
// the main window keeps.

#include "MixerTestSupport.h"

#include "mixer/CMixerControls.h"
#include "settings/CConfiguration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace tesmira::mixer::test
{
namespace
{
using namespace platform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Values = std::vector<std::uint32_t>;
using std::chrono::milliseconds;

// Forwards to the virtual mixers, but destination reads fail once `failAfter` of them succeeded:
// a line that was there when the search ran and is gone when the set-up reads it again.
class VanishingDestinations final : public ForwardingMixers
{
public:
    VanishingDestinations(IMixerService& inner, int failAfter) : ForwardingMixers(inner), m_left(failAfter) {}
    MixerResult GetDestinationInfo(int m, int d, MixerLineInfo& info) const override
    {
        // The counter is compared before it is lowered, so a start value of 3 lets three reads
        // pass and fails the fourth. It keeps falling below zero, and every later read fails as
        // well.
        if (m_left-- <= 0)
            return MixerResult::InvalidLine;
        return ForwardingMixers::GetDestinationInfo(m, d, info);
    }

private:
    // Mutable because the overridden read is const but still has to count.
    mutable int m_left;
};

// Everything a transport start needs: two capture and two playback devices with the Kuvo unit as
// number 1 of each, the virtual mixers, the configuration and the object under test.
struct Start
{
    explicit Start(const VirtualMixerBuilder& builder, std::string capture = "Kuvo QL510 Mic",
                   std::string playback = "Kuvo QL510 Speaker")
        : waves({"Other Mic", "Kuvo QL510 Mic"}, {"Other Speaker", "Kuvo QL510 Speaker"}),
          mixers(BuildMixers(builder)),
          controls(waves, *mixers, &config, [this](milliseconds wait) { waits.push_back(wait); })
    {
        // Filled in after the controls were constructed. This works because they got a pointer to
        // the configuration and the device names are needed only when a Create call runs.
        config.RecordingDevice = std::move(capture);
        config.PlaybackDevice = std::move(playback);
        mixers->ClearWrites();
    }

    // Reads the current value of a control on mixer 1, the unit's mixer. Source -1 means the
    // destination's own control, and value() throws if the line has no control of that type, which
    // fails the test.
    Values At(int destination, int source, std::uint32_t type) const
    {
        return mixers->Values(1, mixers->ControlId(1, destination, source, type).value());
    }

    // Members are constructed in the order of declaration. The controls come last because their
    // constructor receives the devices, mixers and configuration, and their wait callback fills
    // the waits; for the same reason they are the first to be destroyed.
    PromptScope prompts;
    FakeWaveDevices waves;
    std::unique_ptr<VirtualMixerService> mixers;
    settings::CConfiguration config;
    std::vector<milliseconds> waits;
    CMixerControls controls;
};

// Mixer 0 belongs to the "Other" devices; mixer 1 to the Kuvo unit (capture 1, playback 1).
VirtualMixerBuilder Unit()
{
    // Leaves the unit's mixer as the current one, so the destinations a test adds to the returned
    // builder belong to mixer 1.
    VirtualMixerBuilder b;
    // The other mixer has a usable recording line of its own. Picking the wrong mixer would
    // therefore still yield a control, and the mixer number and values checked by the tests are
    // what tell the two apart.
    b.Mixer("other")
        .CaptureDevices({0})
        .PlaybackDevices({0})
        .Destination(kComponentDstWaveIn)
        .Control(kControlTypeVolume);
    b.Mixer("Kuvo QL510").CaptureDevices({1}).PlaybackDevices({1});
    return b;
}

// ---- record control ----

TEST(CreateRecordControls, DestinationWithVolumeIsTheRecordControl)
{
    // The speakers come first to make the wave input destination 1, so the line has to be found by
    // its kind and not by its position.
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers)
        .Control(kControlTypeVolume)
        .Destination(kComponentDstWaveIn, "Capture")
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Source(kComponentSrcMicrophone, "Mic")
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Source(kComponentSrcLine, "Line")
        .Control(kControlTypeVolume);
    Start s(b);
    auto record = s.controls.CreateRecordControls();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Mixer(), 1);
    EXPECT_EQ(record->Destination(), 1);
    EXPECT_EQ(record->Source(), -1);
    EXPECT_EQ(s.At(1, -1, kControlTypeMute), Values{0}); // let through
    EXPECT_EQ(s.At(1, 0, kControlTypeMute), Values{1});  // the microphone is not touched
    // The single write is the destination's mute changing from 1 to 0. The volume is left for a
    // later call to set.
    EXPECT_EQ(s.mixers->Writes().size(), 1u);
    EXPECT_THAT(s.prompts.Texts(), IsEmpty());
}

// The source is a microphone with a volume, so it could serve, but a lone source is not used in
// place of a destination without controls.
TEST(CreateRecordControls, NoControlsAndOneSourceGivesNone)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstWaveIn).Source(kComponentSrcMicrophone, "Mic").Control(kControlTypeVolume);
    Start s(b);
    EXPECT_EQ(s.controls.CreateRecordControls(), nullptr);
    EXPECT_THAT(s.prompts.Texts(), IsEmpty());
    EXPECT_THAT(s.mixers->Writes(), IsEmpty());
}

// The line input comes first in the list and is the selected item, so both the choice of source
// and the change of the mux from {1, 0} to {0, 1} show. Of the two microphones the first one is
// taken.
TEST(CreateRecordControls, NoControlsAndTwoSourcesTakesTheMicrophone)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstWaveIn)
        .List(kControlTypeMux, {"Line", "Mic"})
        .Values({1, 0})
        .Source(kComponentSrcLine, "Line")
        .Control(kControlTypeVolume)
        .Source(kComponentSrcMicrophone, "Mic")
        .Control(kControlTypeVolume)
        .Source(kComponentSrcMicrophone, "Mic 2")
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1});
    Start s(b);
    auto record = s.controls.CreateRecordControls();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Source(), 1);
    // The destination's only control is its list, so the line itself cannot be set; the microphone's
    // item is selected and the second microphone is left alone.
    EXPECT_EQ(s.At(0, -1, kControlTypeMux), (Values{0, 1}));
    EXPECT_EQ(s.At(0, 2, kControlTypeMute), Values{1});
}

// The broken microphone keeps its number, so the good one is source 1. It also still counts as a
// source: with two of them the search for a microphone takes place, while with one there would be
// no control at all.
TEST(CreateRecordControls, UnreadableSourcesAreSkipped)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstWaveIn)
        .Source(kComponentSrcMicrophone, "Broken")
        .Control(kControlTypeVolume)
        .UnreadableLine(MixerResult::InvalidLine)
        .Source(kComponentSrcMicrophone, "Mic")
        .Control(kControlTypeVolume);
    Start s(b);
    auto record = s.controls.CreateRecordControls();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Source(), 1);
}

TEST(CreateRecordControls, DeviceNotFoundIsSilent)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstWaveIn).Control(kControlTypeVolume);
    // Only part of the device name "Kuvo QL510 Mic". The configured name has to match in full, and
    // a device that is not found ends the set-up without a message.
    Start s(b, "Kuvo QL510");
    EXPECT_EQ(s.controls.CreateRecordControls(), nullptr);
    EXPECT_THAT(s.prompts.Texts(), IsEmpty());
}

// The device and its mixer are found, but the mixer has speakers only. The line number -1 appears
// in the warning, and unlike the message of FindLineNumber this box is owned by a window.
TEST(CreateRecordControls, NoWaveInDestinationIsReported)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers).Control(kControlTypeVolume);
    Start s(b);
    EXPECT_EQ(s.controls.CreateRecordControls(), nullptr);
    ASSERT_EQ(s.prompts.prompt.Count(), 1u);
    const PromptRequest box = s.prompts.prompt.Requests()[0];
    EXPECT_EQ(box.text, "iLine = -1 \n");
    EXPECT_EQ(box.caption, "CreateRecordControls");
    EXPECT_EQ(box.icon, PromptIcon::Warning);
    EXPECT_TRUE(box.ownedByWindow);
}

TEST(CreateRecordControls, DestinationGoneWhenReadAgainIsReported)
{
    PromptScope prompts;
    FakeWaveDevices waves({"Kuvo QL510 Mic"}, {});
    VirtualMixerBuilder single;
    single.Mixer("Kuvo")
        .CaptureDevices({0})
        .Destination(kComponentDstSpeakers)
        .Destination(kComponentDstWaveIn)
        .Control(kControlTypeVolume);
    auto virtualMixers = BuildMixers(single);
    // The search reads destinations 0 and 1, Open reads destination 1 again, then the set-up's read fails.
    VanishingDestinations mixers(*virtualMixers, 3);
    // Holds the exact name of the one capture device, so the search succeeds and the failure can
    // come only from the destination read.
    settings::CConfiguration config;
    config.RecordingDevice = "Kuvo QL510 Mic";
    CMixerControls controls(waves, mixers, &config, [](milliseconds) {});
    EXPECT_EQ(controls.CreateRecordControls(), nullptr);
    ASSERT_THAT(
        prompts.Texts(),
        ElementsAre("Cant mixerGetLineInfo of DESTINATION, mxLine.dwSource=0  mxLine.dwDestination=1 \n"));
    EXPECT_EQ(prompts.prompt.Requests()[0].caption, "CreateRecordControls");
}

// ---- playback control ----

struct PlaybackCase
{
    const char* label;
    TransportState state;
    std::vector<std::uint32_t> sources;
    int playbackSource; // -1: none
    // Per source: the mute value after the set-up (0 let through, 1 silenced), and its volume.
    Values mutes;
    // 5 is the volume every source starts with, so 5 means untouched and 40000 means that the
    // set-up raised it.
    Values volumes;
    // Number of pauses of 750 ms that the set-up asks for, one for each line input it lets
    // through.
    std::size_t waits;
};

class CreatePlayback : public ::testing::TestWithParam<PlaybackCase>
{
};

// Builds the unit's speaker line from the case, runs one set-up and compares every source, not
// only the one returned.
TEST_P(CreatePlayback, LetsTheWaveOutputThroughAndSilencesTheRest)
{
    const PlaybackCase& c = GetParam();
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers, "Speakers", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1});
    int index = 0;
    for (std::uint32_t type : c.sources)
    {
        b.Source(type, "source " + std::to_string(index++), 2)
            .Control(kControlTypeVolume)
            .Values({5, 5})
            .Control(kControlTypeMute)
            .Values({type == kComponentSrcWaveOut ? 1u : 0u});
    }
    Start s(b);
    auto playback = s.controls.CreatePlaybackControls("Kuvo QL510 Speaker", c.state);
    if (c.playbackSource == -1)
    {
        EXPECT_EQ(playback, nullptr);
    }
    else
    {
        ASSERT_NE(playback, nullptr);
        EXPECT_EQ(playback->Source(), c.playbackSource);
        EXPECT_EQ(playback->Mixer(), 1);
    }
    for (std::size_t i = 0; i < c.sources.size(); ++i)
    {
        SCOPED_TRACE("source " + std::to_string(i));
        EXPECT_EQ(s.At(0, static_cast<int>(i), kControlTypeMute), Values{c.mutes[i]});
        // The sources are built with two channels, so the volume has to be the same on both.
        EXPECT_EQ(s.At(0, static_cast<int>(i), kControlTypeVolume), (Values{c.volumes[i], c.volumes[i]}));
    }
    EXPECT_EQ(s.waits, std::vector<milliseconds>(c.waits, milliseconds(750)));
    // Holds in every case, also where no playback control is returned: the master belongs to the
    // destination and does not depend on finding a wave output.
    ASSERT_NE(s.controls.PlaybackMasterControl(), nullptr);
    EXPECT_EQ(s.At(0, -1, kControlTypeMute), Values{0});
}

constexpr std::uint32_t kWave = kComponentSrcWaveOut;
constexpr std::uint32_t kLine = kComponentSrcLine;
constexpr std::uint32_t kMic = kComponentSrcMicrophone;
constexpr std::uint32_t kCd = kComponentSrcCompactDisc;

// The state decides only about the line input. While replaying or pausing a recording it is let
// through at 40000 with one pause; while recording or pausing a replay it is silenced at its old
// volume. The microphone is silenced in each state. The first wave output becomes the playback
// control and a second one is silenced like any other source. With line, wave, line there are two
// pauses and the playback source is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreatePlayback,
    ::testing::Values(
        PlaybackCase{
            "AtRecording", TransportState::Recording, {kWave, kLine, kMic}, 0, {0, 1, 1}, {5, 5, 5}, 0},
        PlaybackCase{
            "AtPlayback", TransportState::Replaying, {kWave, kLine, kMic}, 0, {0, 0, 1}, {5, 40000, 5}, 1},
        PlaybackCase{"AtPauseRecording",
                     TransportState::PauseRecording,
                     {kWave, kLine, kMic},
                     0,
                     {0, 0, 1},
                     {5, 40000, 5},
                     1},
        PlaybackCase{"AtPauseReplaying",
                     TransportState::PauseReplaying,
                     {kWave, kLine, kMic},
                     0,
                     {0, 1, 1},
                     {5, 5, 5},
                     0},
        PlaybackCase{"TwoLineInputsWaitTwice",
                     TransportState::Replaying,
                     {kLine, kWave, kLine},
                     1,
                     {0, 0, 0},
                     {40000, 5, 40000},
                     2},
        PlaybackCase{
            "TwoWaveOutputs", TransportState::Recording, {kWave, kCd, kWave}, 0, {0, 1, 1}, {5, 5, 5}, 0},
        PlaybackCase{"NoWaveOutput", TransportState::Recording, {kMic, kCd}, -1, {1, 1}, {5, 5}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Treble and bass start at opposite ends, 0 and 65535, so reaching 32768 on both channels takes a
// write to each.
TEST(CreatePlaybackControls, CentresTrebleAndBassAtEveryStart)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers, "Speakers", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeTreble)
        .Values({0, 0})
        .Control(kControlTypeBass)
        .Values({65535, 65535})
        .Source(kComponentSrcWaveOut, "Wave", 2)
        .Control(kControlTypeVolume);
    Start s(b);
    for (int start = 0; start < 2; ++start)
    {
        auto playback = s.controls.CreatePlaybackControls("Kuvo QL510 Speaker", TransportState::Recording);
        EXPECT_EQ(s.At(0, -1, kControlTypeTreble), (Values{32768, 32768}));
        EXPECT_EQ(s.At(0, -1, kControlTypeBass), (Values{32768, 32768}));
        // Moves the bass away from the centre between the two rounds. The second start has to
        // write it again; a set-up that centred the tone only once would fail here.
        EXPECT_EQ(s.mixers->SetUnsigned(1, *s.mixers->ControlId(1, 0, -1, kControlTypeBass), {1}),
                  MixerResult::NoError);
    }
}

// A start with an unplugged device must not disturb the master control that the main window
// already uses.
TEST(CreatePlaybackControls, MissingDeviceKeepsThePreviousMaster)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers, "Speakers", 2)
        .Control(kControlTypeVolume)
        .Source(kComponentSrcWaveOut, "Wave", 2)
        .Control(kControlTypeVolume);
    Start s(b);
    auto first = s.controls.CreatePlaybackControls("Kuvo QL510 Speaker", TransportState::Recording);
    ASSERT_NE(first, nullptr);
    CAudioCtrl* master = s.controls.PlaybackMasterControl();
    ASSERT_NE(master, nullptr);
    // Drops the writes of the successful first start, so the empty list below speaks for the
    // failed second one alone.
    s.mixers->ClearWrites();

    EXPECT_EQ(s.controls.CreatePlaybackControls("Unplugged Speaker", TransportState::Recording), nullptr);
    // Compares the pointers: the same object has to survive, not merely an equal control opened
    // anew.
    EXPECT_EQ(s.controls.PlaybackMasterControl(), master);
    EXPECT_THAT(s.mixers->Writes(), IsEmpty());
}

// The wave output is source 0 and the unreadable line source 1. The sources are handled in order,
// so the failure comes after the destination and the wave output were already let through, and
// those changes are not taken back.
TEST(CreatePlaybackControls, UnreadableSourceGivesNoneButTheMasterIsReplaced)
{
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers, "Speakers", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Source(kComponentSrcWaveOut, "Wave", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Source(kComponentSrcLine, "Line")
        .Control(kControlTypeMute)
        .UnreadableLine(MixerResult::InvalidLine);
    Start s(b);
    EXPECT_EQ(s.controls.CreatePlaybackControls("Kuvo QL510 Speaker", TransportState::Recording), nullptr);
    ASSERT_NE(s.controls.PlaybackMasterControl(), nullptr);
    EXPECT_EQ(s.At(0, -1, kControlTypeMute), Values{0});
    EXPECT_EQ(s.At(0, 0, kControlTypeMute), Values{0}); // let through before the failing source was met
}

// ---- the three kept controls over starts ----

VirtualMixerBuilder FullUnit()
{
    // A unit on which both directions work: speakers as destination 0 with a wave output, capture
    // as destination 1 with a microphone. Each mute starts at 1, so a test can tell whether the
    // set-up let the line through.
    VirtualMixerBuilder b = Unit();
    b.Destination(kComponentDstSpeakers, "Speakers", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Source(kComponentSrcWaveOut, "Wave", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Destination(kComponentDstWaveIn, "Capture")
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Values({1})
        .Source(kComponentSrcMicrophone, "Mic")
        .Control(kControlTypeVolume);
    return b;
}

// Repeats the steps of a start five times on the same object. Handing in a new control replaces
// the one kept from the round before, and all three controls have to be present after each round.
TEST(MixerControls, FiveRecordingsInARowKeepExactlyThreeControls)
{
    Start s(FullUnit());
    std::vector<const CAudioCtrl*> seen;
    for (int start = 0; start < 5; ++start)
    {
        s.controls.ResolveKnownDevices();
        s.controls.SetRecordControl(s.controls.CreateRecordControls());
        ASSERT_NE(s.controls.RecordControl(), nullptr);
        s.controls.SetPlaybackControl(
            s.controls.CreatePlaybackControls(s.config.PlaybackDevice, TransportState::Recording));
        // Comes after both Set calls, because it works on the controls held at that moment. The
        // first level is for recording, the second for playback.
        s.controls.ApplyLevels(1000, 2000);
        const std::vector<const CAudioCtrl*> held{s.controls.RecordControl(), s.controls.PlaybackControl(),
                                                  s.controls.PlaybackMasterControl()};
        for (const CAudioCtrl* control : held)
            EXPECT_NE(control, nullptr);
        seen.insert(seen.end(), held.begin(), held.end());
    }
    // The record level reaches the capture line, which has one channel. The playback level goes to
    // two controls, the wave output and the master, and to both channels of each.
    EXPECT_EQ(s.At(1, -1, kControlTypeVolume), Values{1000});
    EXPECT_EQ(s.At(0, 0, kControlTypeVolume), (Values{2000, 2000}));
    EXPECT_EQ(s.At(0, -1, kControlTypeVolume), (Values{2000, 2000}));
    EXPECT_EQ(s.At(0, -1, kControlTypeMute), Values{0});
    EXPECT_EQ(s.At(1, -1, kControlTypeMute), Values{0});
}

// The configured playback device does not exist, so that half of the set-up yields nothing.
// Neither that nor the missing master may keep the record level from being applied.
TEST(MixerControls, RecordLevelIsAppliedWithoutAPlaybackDevice)
{
    Start s(FullUnit(), "Kuvo QL510 Mic", "Unplugged Speaker");
    s.controls.SetRecordControl(s.controls.CreateRecordControls());
    s.controls.SetPlaybackControl(
        s.controls.CreatePlaybackControls(s.config.PlaybackDevice, TransportState::Recording));
    EXPECT_EQ(s.controls.PlaybackControl(), nullptr);
    EXPECT_EQ(s.controls.PlaybackMasterControl(), nullptr);
    s.controls.ApplyLevels(30000, 2000);
    EXPECT_EQ(s.At(1, -1, kControlTypeVolume), Values{30000});
    // The speaker line is there on the unit's mixer, but without a master control the level 2000
    // has nowhere to go and the volume stays at its starting 0.
    EXPECT_EQ(s.At(0, -1, kControlTypeVolume), (Values{0, 0}));
}

// The controls are built without a wait function here, so the pause really happens and the test
// takes at least 750 ms.
TEST(MixerControls, RealWaitIsUsedWhenNoneIsInjected)
{
    VirtualMixerBuilder b = Unit();
    // A single line input is enough: while replaying it is let through, which asks for exactly one
    // pause. There is no wave output, so no playback control results, and the returned value is
    // not used.
    b.Destination(kComponentDstSpeakers).Source(kComponentSrcLine, "Line").Control(kControlTypeVolume);
    auto mixers = BuildMixers(b);
    FakeWaveDevices waves({}, {"Other Speaker", "Kuvo QL510 Speaker"});
    settings::CConfiguration config;
    CMixerControls controls(waves, *mixers, &config);
    const auto before = std::chrono::steady_clock::now();
    controls.CreatePlaybackControls("Kuvo QL510 Speaker", TransportState::Replaying);
    // Only a lower bound is checked, as a busy machine may take longer. The steady clock keeps
    // changes of the system time out of the measurement.
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(750));
}

} // namespace
} // namespace tesmira::mixer::test
