// The mixer control wrapper: what Open finds on a line and what each setter writes.

#include "MixerTestSupport.h"

#include "mixer/CAudioCtrl.h"
#include "platform/DebugOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tesmira::mixer::test
{
namespace
{
using namespace platform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Values = std::vector<std::uint32_t>;

TEST(CAudioCtrl, StartsWithoutControls)
{
    // A builder with no mixer added shows that the constructor alone finds nothing: the ids stay
    // at kNoControl until Open or one of the Find calls succeeds.
    auto mixers = BuildMixers(VirtualMixerBuilder{});
    CAudioCtrl control(*mixers);
    EXPECT_EQ(control.VolumeID(), CAudioCtrl::kNoControl);
    EXPECT_EQ(control.TrebleID(), CAudioCtrl::kNoControl);
    EXPECT_EQ(control.BassID(), CAudioCtrl::kNoControl);
    EXPECT_EQ(control.SwitchID(), CAudioCtrl::kNoControl);
    EXPECT_EQ(control.SwitchKind(), CAudioCtrl::kSwitchNone);
    EXPECT_EQ(control.Items(), 0u);
    EXPECT_FALSE(control.SingleSelect());
    // Without controls the setters write nothing.
    control.SetVolume(100);
    control.SetVolumeLR(1, 2);
    control.SetSwitch(1, true);
    EXPECT_THAT(mixers->Writes(), IsEmpty());
}

// One speaker line with a given channel count, and the exact value list that each of the two
// volume setters has to write to it.
struct VolumeCase
{
    const char* label;
    std::uint32_t channels;
    // Holds one entry per channel, so its length has to equal channels; a setter that writes a
    // single value for a stereo line fails the comparison.
    Values afterSetVolume;
    Values afterSetVolumeLR;
};

class VolumeWrites : public ::testing::TestWithParam<VolumeCase>
{
};

// Source -1 opens the destination line itself. The line has a volume and no mute, which still
// counts as a switch of the destination kind, so Open succeeds.
TEST_P(VolumeWrites, WriteOneValuePerChannel)
{
    const VolumeCase& c = GetParam();
    VirtualMixerBuilder builder;
    builder.Mixer("m").Destination(kComponentDstSpeakers, "Speakers", c.channels).Control(kControlTypeVolume);
    auto mixers = BuildMixers(builder);
    CAudioCtrl control(*mixers);
    ASSERT_TRUE(control.Open(0, 0, -1));
    EXPECT_EQ(control.Channels(), c.channels);
    EXPECT_EQ(control.SwitchKind(), CAudioCtrl::kSwitchDestination); // a volume stands in for a switch

    control.SetVolume(40000);
    control.SetVolumeLR(1000, 2000);
    // The two entries follow the order of the calls, SetVolume first and SetVolumeLR second.
    // Asking for exactly two also proves that Open wrote nothing while it looked for the controls.
    const auto writes = mixers->Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].values, c.afterSetVolume);
    EXPECT_EQ(writes[1].values, c.afterSetVolumeLR);
}

// SetVolume repeats its value on every channel. SetVolumeLR keeps only the left value on a mono
// line; with more than two channels the first two get left and right and the others get the mean.
// For 1000 and 2000 on four channels that is 1000, 2000, then (1000 + 2000) / 2 = 1500 twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeWrites,
    ::testing::Values(VolumeCase{"Mono", 1, {40000}, {1000}},
                      VolumeCase{"Stereo", 2, {40000, 40000}, {1000, 2000}},
                      VolumeCase{"FourChannels", 4, {40000, 40000, 40000, 40000}, {1000, 2000, 1500, 1500}}),
    [](const auto& info) { return std::string(info.param.label); });

// A mixer, the line to open on it and the complete state expected afterwards. Source -1 stands for
// the destination itself; other values count the sources of that destination from 0.
struct OpenCase
{
    const char* label;
    VirtualMixerBuilder mixer;
    int destination;
    int source;
    bool opens;
    // Written as a bare number in the cases: 0 no switch, 1 a switch on the source, 2 a switch on
    // the destination, 3 an item of a list.
    std::uint32_t kind;
    std::uint32_t item;
    // Number of entries in the list. It is compared even when Open is expected to fail, because
    // the list may have been read before the line was turned down.
    std::uint32_t items;
    bool singleSelect;
};

// A recording destination whose only control is a list, with two sources that have a volume but no
// mute. The list is therefore the one real switch a source can have. The current values stand in
// item order, microphone first, and the items name sources that are added only after the list.
VirtualMixerBuilder WaveInWithList(std::uint32_t listType, Values current)
{
    VirtualMixerBuilder b;
    b.Mixer("m")
        .Destination(kComponentDstWaveIn, "Recording Control")
        .List(listType, {"Microphone", "Line In"})
        .Values(std::move(current))
        .Source(kComponentSrcMicrophone, "Microphone")
        .Control(kControlTypeVolume)
        .Source(kComponentSrcLine, "Line In")
        .Control(kControlTypeVolume);
    return b;
}

// For the speakers the controls go on the destination, so the cases open it with source -1. For
// any other component a source is added first and the controls land on that source, which the
// cases open as source 0.
VirtualMixerBuilder OneLine(std::uint32_t component, std::vector<std::uint32_t> controls,
                            bool disableLast = false)
{
    VirtualMixerBuilder b;
    b.Mixer("m").Destination(kComponentDstSpeakers, "Speakers", 2);
    if (component != kComponentDstSpeakers)
        b.Source(component, "Source");
    for (std::uint32_t type : controls)
        b.Control(type);
    // Affects only the control added last: with a volume and a mute in the list, the mute is
    // disabled and the volume stays usable.
    if (disableLast)
        b.Disabled();
    return b;
}

class OpenLine : public ::testing::TestWithParam<OpenCase>
{
};

// The fields are compared after a failed Open too, so a case also fixes what a line that did not
// open leaves behind.
TEST_P(OpenLine, FindsTheSwitch)
{
    const OpenCase& c = GetParam();
    auto mixers = BuildMixers(c.mixer);
    CAudioCtrl control(*mixers);
    EXPECT_EQ(control.Open(0, c.destination, c.source), c.opens);
    EXPECT_EQ(control.SwitchKind(), c.kind);
    EXPECT_EQ(control.Item(), c.item);
    EXPECT_EQ(control.Items(), c.items);
    EXPECT_EQ(control.SingleSelect(), c.singleSelect);
}

// In a list the item follows the source: the microphone is item 0 and the line input item 1. A mux
// lets one item through at a time and so reports single select, a mixer list does not. The
// destination with its own mux does not open, as it has neither volume nor mute, yet its two items
// are still counted. A source with only a volume gets the same kind as one with a mute, and
// disabled controls count as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenLine,
    ::testing::Values(
        OpenCase{"MicrophoneInMux", WaveInWithList(kControlTypeMux, {0, 1}), 0, 0, true, 3, 0, 2, true},
        OpenCase{"LineInMixerList", WaveInWithList(kControlTypeMixer, {0, 0}), 0, 1, true, 3, 1, 2, false},
        OpenCase{"DestinationWithItsOwnMux", WaveInWithList(kControlTypeMux, {0, 1}), 0, -1, false, 0, 0, 2,
                 true},
        OpenCase{"SpeakerMute", OneLine(kComponentDstSpeakers, {kControlTypeMute}), 0, -1, true, 2, 0, 0,
                 false},
        OpenCase{"SourceMute", OneLine(kComponentSrcWaveOut, {kControlTypeVolume, kControlTypeMute}), 0, 0,
                 true, 1, 0, 0, false},
        OpenCase{"SourceVolumeWithoutSwitch", OneLine(kComponentSrcWaveOut, {kControlTypeVolume}), 0, 0, true,
                 1, 0, 0, false},
        OpenCase{"OnlyDisabledVolume", OneLine(kComponentSrcWaveOut, {kControlTypeVolume}, true), 0, 0, false,
                 0, 0, 0, false},
        OpenCase{"DisabledMuteOnly", OneLine(kComponentDstSpeakers, {kControlTypeMute}, true), 0, -1, false,
                 0, 0, 0, false},
        OpenCase{"SingleSelectOnLine", OneLine(kComponentSrcLine, {kControlTypeSingleSelect}), 0, 0, true, 3,
                 0, 0, false},
        OpenCase{"NoControls", OneLine(kComponentSrcLine, {}), 0, 0, false, 0, 0, 0, false},
        OpenCase{"NoSuchSource", OneLine(kComponentSrcLine, {kControlTypeMute}), 0, 4, false, 0, 0, 0,
                 false}),
    [](const auto& info) { return std::string(info.param.label); });

// Covers two different failures: destination 0 exists but cannot be read, and mixer 3 does not
// exist, since the builder made only mixer 0.
TEST(OpenLine, UnreadableLineDoesNotOpen)
{
    VirtualMixerBuilder b;
    b.Mixer("m")
        .Destination(kComponentDstSpeakers)
        .Control(kControlTypeVolume)
        .UnreadableLine(MixerResult::InvalidLine);
    auto mixers = BuildMixers(b);
    CAudioCtrl control(*mixers);
    EXPECT_FALSE(control.Open(0, 0, -1));
    EXPECT_FALSE(control.Open(3, 0, -1));
}

// A starting mixer state, one SetSwitch call and every write that call may cause.
struct SwitchCase
{
    const char* label;
    VirtualMixerBuilder mixer;
    int source;
    std::uint32_t value;
    // True means the value is a mute state, where 1 silences, and it has to be turned round for a
    // list, where 1 lets an item through. False passes the value on as it is.
    bool asMute;
    // One inner list per write, holding the whole value list sent to the control. An empty outer
    // list means that nothing may be written.
    std::vector<Values> writes;
};

class SwitchWrites : public ::testing::TestWithParam<SwitchCase>
{
};

// Compares the values of all writes in order, so a surplus write fails as surely as a wrong one.
// Which control was written is not part of the comparison.
TEST_P(SwitchWrites, WriteTheTable)
{
    const SwitchCase& c = GetParam();
    auto mixers = BuildMixers(c.mixer);
    CAudioCtrl control(*mixers);
    (void)control.Open(0, 0, c.source); // the writes below show what it found
    control.SetSwitch(c.value, c.asMute);
    std::vector<Values> written;
    for (const VirtualMixerWrite& write : mixers->Writes())
        written.push_back(write.values);
    EXPECT_EQ(written, c.writes);
}

VirtualMixerBuilder SpeakerMute()
{
    return OneLine(kComponentDstSpeakers, {kControlTypeMute});
}

// A mux is written with all other items at 0: letting item 0 through turns {0, 1} into {1, 0}, and
// silencing it turns {1, 0} into {0, 0}. A mixer list keeps the other items: letting item 0
// through turns {0, 1} into {1, 1}, and silencing item 1 turns {1, 1} into {1, 0}. A real mute
// takes the value unturned, and a volume that merely stands in for a switch is never written by
// SetSwitch.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchWrites,
    ::testing::Values(
        SwitchCase{"MuxLetThrough", WaveInWithList(kControlTypeMux, {0, 1}), 0, 0, true, {{1, 0}}},
        SwitchCase{"MuxSilence", WaveInWithList(kControlTypeMux, {1, 0}), 0, 1, true, {{0, 0}}},
        SwitchCase{"MuxValueAsIs", WaveInWithList(kControlTypeMux, {0, 1}), 0, 1, false, {{1, 0}}},
        SwitchCase{
            "MixerListKeepsOtherItems", WaveInWithList(kControlTypeMixer, {0, 1}), 0, 0, true, {{1, 1}}},
        SwitchCase{"MixerListSilence", WaveInWithList(kControlTypeMixer, {1, 1}), 1, 1, true, {{1, 0}}},
        SwitchCase{"SpeakerUnmute", SpeakerMute(), -1, 0, true, {{0}}},
        SwitchCase{"SpeakerMute", SpeakerMute(), -1, 1, true, {{1}}},
        SwitchCase{
            "VolumeWithoutSwitch", OneLine(kComponentSrcWaveOut, {kControlTypeVolume}), 0, 1, true, {}},
        // A disabled switch counts as none for Open, but is still written.
        SwitchCase{"DisabledMuteStillWritten",
                   OneLine(kComponentDstSpeakers, {kControlTypeVolume, kControlTypeMute}, true),
                   -1,
                   1,
                   true,
                   {{1}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Changing one item of a mixer list means writing the other items back as they were. When their
// state cannot be read there is nothing to write back, so SetSwitch has to give up instead of
// silencing the other inputs.
TEST(SwitchWrites, MixerListWithUnreadableStateIsLeftAlone)
{
    VirtualMixerBuilder b = WaveInWithList(kControlTypeMixer, {0, 1});
    b.OnDestination();
    auto scenario = b.Build().value();
    // The list is the first control the helper adds to the destination, hence index 0. The id is
    // taken from the built scenario, which has to be marked before the service is constructed from
    // it.
    const std::uint32_t listId = scenario.mixers[0].model.destinations[0].controls[0].controlId;
    scenario.mixers[0].unreadableControls.insert(listId);
    VirtualMixerService mixers(scenario);
    CAudioCtrl control(mixers);
    // Open needs the items of the list, not their states, so it still succeeds and picks the list
    // item. The unreadable state matters only in SetSwitch.
    ASSERT_TRUE(control.Open(0, 0, 0));
    ASSERT_EQ(control.SwitchKind(), CAudioCtrl::kSwitchListItem);
    control.SetSwitch(0, true);
    EXPECT_THAT(mixers.Writes(), IsEmpty());
    EXPECT_EQ(mixers.Values(0, listId), (Values{0, 1}));
}

// The source has a mute as well as its place in the mux, so there is a second choice when the
// items cannot be read. The mux would otherwise win, as the cases with readable lists show.
TEST(OpenLine, UnreadableListLeavesTheItemUnfound)
{
    VirtualMixerBuilder b;
    b.Mixer("m")
        .Destination(kComponentDstWaveIn)
        .List(kControlTypeMux, {0})
        .UnreadableList()
        .Source(kComponentSrcMicrophone, "Mic")
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute);
    auto mixers = BuildMixers(b);
    CAudioCtrl control(*mixers);
    ASSERT_TRUE(control.Open(0, 0, 0));
    EXPECT_EQ(control.SwitchKind(), CAudioCtrl::kSwitchSource); // falls back to the line's own mute
}

// Source 24 is the last of 25, so both the search for its item and the write have to handle the
// full length of the list.
TEST(SwitchWrites, ListsLongerThanTwentyItemsWork)
{
    VirtualMixerBuilder b;
    b.Mixer("m").Destination(kComponentDstWaveIn);
    std::vector<VirtualMixerBuilder::ItemRef> items;
    for (int i = 0; i < 25; ++i)
        items.emplace_back(i);
    // The list has to be added while the destination is still the current line; after the first
    // Source call it would belong to that source. The items refer to the sources by number, which
    // lets them be named before those sources exist.
    b.List(kControlTypeMux, items);
    for (int i = 0; i < 25; ++i)
        b.Source(kComponentSrcMicrophone, "Mic " + std::to_string(i)).Control(kControlTypeVolume);
    auto mixers = BuildMixers(b);
    CAudioCtrl control(*mixers);
    ASSERT_TRUE(control.Open(0, 0, 24));
    EXPECT_EQ(control.Item(), 24u);
    control.SetSwitch(0, true);
    ASSERT_EQ(mixers->Writes().size(), 1u);
    // A mux write carries a value for each of the 25 items, and only the opened source's item is
    // 1. SetSwitch(0, true) means not muted, which a list expresses as 1.
    Values expected(25, 0);
    expected[24] = 1;
    EXPECT_EQ(mixers->Writes()[0].values, expected);
}

// FindBass works on the line given to Open even though Open returned false, so a caller must not
// take that result to mean that the tone controls are missing too.
TEST(ToneControls, BassWithoutVolumeIsWritten)
{
    VirtualMixerBuilder b;
    b.Mixer("m").Destination(kComponentDstSpeakers, "Speakers", 2).Control(kControlTypeBass);
    auto mixers = BuildMixers(b);
    CAudioCtrl control(*mixers);
    EXPECT_FALSE(control.Open(0, 0, -1)); // neither volume nor switch
    EXPECT_FALSE(control.FindTreble());
    ASSERT_TRUE(control.FindBass());
    control.SetBass(32768);
    control.SetTreble(1);
    const auto writes = mixers->Writes();
    // The line has no treble, so SetTreble writes nothing and the single write is the bass. Its
    // value appears twice because the line has two channels.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].controlId, control.BassID());
    EXPECT_THAT(writes[0].values, ElementsAre(32768u, 32768u));
}

// Only the treble, added last, is disabled. The volume lets Open succeed, so the failure comes
// from FindTreble itself, which must leave the id unset.
TEST(ToneControls, DisabledTrebleIsNotFound)
{
    VirtualMixerBuilder b;
    b.Mixer("m")
        .Destination(kComponentDstSpeakers)
        .Control(kControlTypeVolume)
        .Control(kControlTypeTreble)
        .Disabled();
    auto mixers = BuildMixers(b);
    CAudioCtrl control(*mixers);
    ASSERT_TRUE(control.Open(0, 0, -1));
    EXPECT_FALSE(control.FindTreble());
    EXPECT_EQ(control.TrebleID(), CAudioCtrl::kNoControl);
}

// Forwards to the virtual mixers but refuses every write, as a device unplugged between the set-up
// and the slider's move does.
class RefusingWrites final : public ForwardingMixers
{
public:
    explicit RefusingWrites(IMixerService& inner) : ForwardingMixers(inner) {}
    // Both kinds of write are overridden, so none gets through whichever one a setter uses. Reads
    // still reach the inner mixers, which lets Open and FindTreble succeed before the first
    // refusal.
    MixerResult SetUnsigned(int, std::uint32_t, const std::vector<std::uint32_t>&) override
    {
        return MixerResult::InvalidControl;
    }
    MixerResult SetBooleans(int, std::uint32_t, const std::vector<std::uint32_t>&) override
    {
        return MixerResult::InvalidControl;
    }
};

// A refused write changes nothing the user can see, so the diagnostic channel says it, once per
// write and naming what was written; accepted writes say nothing.
TEST(CAudioCtrl, WritesTheMixerRefusesAreToldOnTheDiagnosticChannel)
{
    VirtualMixerBuilder builder;
    builder.Mixer("m")
        .Destination(kComponentDstSpeakers, "Speakers", 2)
        .Control(kControlTypeVolume)
        .Control(kControlTypeMute)
        .Control(kControlTypeTreble);
    auto mixers = BuildMixers(builder);
    std::string told;
    const DebugSink previous = SetDebugSink([&](std::string_view text) { told += text; });

    CAudioCtrl accepted(*mixers);
    ASSERT_TRUE(accepted.Open(0, 0, -1));
    ASSERT_TRUE(accepted.FindTreble());
    accepted.SetVolume(100);
    accepted.SetSwitch(1, true);
    accepted.SetTreble(5);
    EXPECT_EQ(told, "");

    // Wraps the same virtual mixers as the accepted control, so the difference in the diagnostic
    // text can come only from the refusals.
    RefusingWrites refusing(*mixers);
    CAudioCtrl refused(refusing);
    ASSERT_TRUE(refused.Open(0, 0, -1));
    ASSERT_TRUE(refused.FindTreble());
    refused.SetVolumeLR(1, 2);
    refused.SetSwitch(1, true);
    refused.SetTreble(5);
    SetDebugSink(previous);
    const std::string code = std::to_string(static_cast<std::uint32_t>(MixerResult::InvalidControl));
    // The lines follow the order of the three calls, each ending in the numeric result code. A
    // tone control is reported as a fader, not by its own name.
    EXPECT_EQ(told, "mixer: the volume write was refused (" + code + ")\n" +
                        "mixer: the switch write was refused (" + code + ")\n" +
                        "mixer: the fader write was refused (" + code + ")\n");
}

} // namespace
} // namespace tesmira::mixer::test
