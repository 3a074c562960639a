// Settling the configured device names against the connected devices: one table of connected
// capture names, connected playback names and configured names, with the names that result.

#include "MixerTestSupport.h"

#include "mixer/KnownDeviceResolution.h"
#include "settings/CConfiguration.h"

#include <gtest/gtest.h>

namespace tesmira::mixer::test
{
namespace
{
// Runs ResolveKnownDevices over a table of device lists and configured names. Each row gives the
// connected names, the two names configured before the call and the two that must stand in the
// configuration after it. The test body turns the lists into fake wave devices, lets the call
// rewrite the configuration in place and compares both fields, so a name that cannot be settled
// must come out unchanged. Rows are filled by position, and neighbouring fields share a type, so
// swapped values compile and merely test something else.
struct ResolutionCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* label;
    // The position in the list is the device id FakeWaveDevices answers to, so the order of the
    // names is part of a case.
    std::vector<std::string> capture;
    std::vector<std::string> playback;
    std::string configuredRecording;
    std::string configuredPlayback;
    // Equals the configured name where no device is found: "Old Mic" stays "Old Mic" in
    // NoKnownDevice.
    std::string recording;
    std::string playbackResult;
};

// Adds no state of its own; GoogleTest makes a new fixture for each row, so rows cannot influence
// one another.
class KnownDeviceResolution : public ::testing::TestWithParam<ResolutionCase>
{
};

TEST_P(KnownDeviceResolution, ResolvesTheConfiguredNames)
{
    const ResolutionCase& c = GetParam();
    // The row is const, so the fake works on copies of its lists and the table stays as written.
    FakeWaveDevices waves(c.capture, c.playback);
    // One mixer per device pair is enough: the resolution only looks at names.
    platform::VirtualMixerBuilder builder;
    builder.Mixer("m").Destination(platform::kComponentDstSpeakers);
    auto mixers = BuildMixers(builder);
    // Must be in place before the call under test, so that a prompt raised there is recorded and
    // can be counted at the end.
    PromptScope prompts;
    settings::CConfiguration config;
    // The configuration is input and output at once: these two fields are read as the wish and
    // overwritten with the result.
    config.RecordingDevice = c.configuredRecording;
    config.PlaybackDevice = c.configuredPlayback;

    ResolveKnownDevices(config, waves, *mixers);

    EXPECT_EQ(config.RecordingDevice, c.recording);
    EXPECT_EQ(config.PlaybackDevice, c.playbackResult);
    // Holds for failing rows too: finding no device at all leaves the names alone without asking
    // the user.
    EXPECT_EQ(prompts.prompt.Count(), 0u);
}

// The two directions use prefixes of different length. In CaptureFromPlaybackPrefixOf8, "Kuvo
// QL510 Speaker" gives "Kuvo QL5", which "Kuvo QL5 Mic" contains; ten characters, "Kuvo QL510",
// would miss it. PlaybackPrefixIs10 is the reverse: eight characters, "Kuvo QL3", would wrongly
// hit "Kuvo QL3 Speaker". KnownNamesInListOrder puts the order of the known names above that of
// the devices, as the second capture device wins. In NeitherFoundCaptureKnownThenPlaybackDerived
// the capture name is settled first and the playback name then follows from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnownDeviceResolution,
    ::testing::Values(
        ResolutionCase{"BothMatch",
                       {"Other Mic", "Kuvo QL510 Mic"},
                       {"Kuvo QL510 Speaker"},
                       "Kuvo QL510 Mic",
                       "Kuvo QL510 Speaker",
                       "Kuvo QL510 Mic",
                       "Kuvo QL510 Speaker"},
        ResolutionCase{"NothingConfiguredOneUnit",
                       {"Kuvo QL320txe"},
                       {"Kuvo QL320txe"},
                       "",
                       "",
                       "Kuvo QL320txe",
                       "Kuvo QL320txe"},
        ResolutionCase{"CaptureFromPlaybackPrefixOf8",
                       {"Kuvo Webcam", "Kuvo QL5 Mic"},
                       {"Kuvo QL510 Speaker"},
                       "Old Mic",
                       "Kuvo QL510 Speaker",
                       "Kuvo QL5 Mic",
                       "Kuvo QL510 Speaker"},
        ResolutionCase{"CaptureContainingWholePlaybackName",
                       {"Kuvo Webcam", "Mic (Kuvo QL510 Speaker)"},
                       {"Kuvo QL510 Speaker"},
                       "Old Mic",
                       "Kuvo QL510 Speaker",
                       "Mic (Kuvo QL510 Speaker)",
                       "Kuvo QL510 Speaker"},
        ResolutionCase{"Example510",
                       {"Kuvo QL510 Mic"},
                       {"Kuvo QL510 Speaker"},
                       "Gone Mic",
                       "Kuvo QL510 Speaker",
                       "Kuvo QL510 Mic",
                       "Kuvo QL510 Speaker"},
        ResolutionCase{"PlaybackThroughModelFallback",
                       {"USB Ravelle Voice T5"},
                       {"HDA Speaker", "Echo Cancelling Speakerphone"},
                       "USB Ravelle Voice T5",
                       "Gone",
                       "USB Ravelle Voice T5",
                       "Echo Cancelling Speakerphone"},
        ResolutionCase{"CaptureThroughModelFallback",
                       {"HDA Mic", "Echo Cancelling Speakerphone"},
                       {"Ravelle Voice RX90 Speaker"},
                       "Gone",
                       "Ravelle Voice RX90 Speaker",
                       "Echo Cancelling Speakerphone",
                       "Ravelle Voice RX90 Speaker"},
        ResolutionCase{"CaptureThroughModelRow",
                       {"Webcam", "QZ9317 Microphone"},
                       {"Speaker of QZ9317"},
                       "Gone",
                       "Speaker of QZ9317",
                       "QZ9317 Microphone",
                       "Speaker of QZ9317"},
        // Row 1 ("QZ9317") is the first the capture name contains; row 5 ("Kuvo QL510") would find the
        // second device, but only row 1 is tried, and the known names then find the first "Kuvo".
        ResolutionCase{"OnlyTheFirstContainedRowIsTried",
                       {"QZ9317 Kuvo QL510"},
                       {"Kuvo QL320txe Speaker", "Kuvo QL510 Speaker"},
                       "QZ9317 Kuvo QL510",
                       "Gone",
                       "QZ9317 Kuvo QL510",
                       "Kuvo QL320txe Speaker"},
        // The playback side uses 10 characters: "Kuvo QL320" is not in "Kuvo QL3 Speaker".
        ResolutionCase{"PlaybackPrefixIs10",
                       {"Kuvo QL320smk Mic"},
                       {"Kuvo Other", "Kuvo QL3 Speaker"},
                       "Kuvo QL320smk Mic",
                       "Gone",
                       "Kuvo QL320smk Mic",
                       "Kuvo Other"},
        ResolutionCase{"PlaybackFromCapturePrefix",
                       {"Kuvo QL610 Mic"},
                       {"HDA Speaker", "Kuvo QL610 Speaker"},
                       "Kuvo QL610 Mic",
                       "Gone",
                       "Kuvo QL610 Mic",
                       "Kuvo QL610 Speaker"},
        ResolutionCase{"NoKnownDevice",
                       {"HDA Intel Mic"},
                       {"HDA Intel Speaker"},
                       "Old Mic",
                       "Old Speaker",
                       "Old Mic",
                       "Old Speaker"},
        ResolutionCase{"PlaybackOnlyWrittenBack",
                       {"Webcam"},
                       {"HDA Speaker"},
                       "Old Mic",
                       "HDA Speaker",
                       "Old Mic",
                       "HDA Speaker"},
        ResolutionCase{"CaptureByKnownNameAfterFailedDerivation",
                       {"Webcam", "Kuvo QL610 Mic"},
                       {"HDA Speaker"},
                       "Old Mic",
                       "HDA Speaker",
                       "Kuvo QL610 Mic",
                       "HDA Speaker"},
        ResolutionCase{"NeitherFoundCaptureKnownThenPlaybackDerived",
                       {"Webcam", "Kuvo QL610 Mic"},
                       {"HDA Speaker", "Kuvo QL610 Speaker"},
                       "Old Mic",
                       "Old Speaker",
                       "Kuvo QL610 Mic",
                       "Kuvo QL610 Speaker"},
        ResolutionCase{"NeitherFoundCaptureKnownPlaybackNot",
                       {"Kuvo QL610 Mic"},
                       {"HDA Speaker"},
                       "Old Mic",
                       "Old Speaker",
                       "Kuvo QL610 Mic",
                       "Old Speaker"},
        ResolutionCase{"NeitherFoundPlaybackKnownOnly",
                       {"Webcam"},
                       {"HDA Speaker", "GX 250/500 Speaker"},
                       "Old Mic",
                       "Old Speaker",
                       "Old Mic",
                       "GX 250/500 Speaker"},
        ResolutionCase{"KnownNamesInListOrder",
                       {"Echo Cancelling Speakerphone", "GX 250/500 Mic"},
                       {},
                       "",
                       "",
                       "GX 250/500 Mic",
                       ""},
        ResolutionCase{"NoDevicesAtAll", {}, {}, "Old Mic", "Old Speaker", "Old Mic", "Old Speaker"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tesmira::mixer::test
