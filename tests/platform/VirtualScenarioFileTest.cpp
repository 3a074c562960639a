/*
 * Checks how the JSON text of a scenario becomes capture and playback device descriptions, and how
 * bad text is refused. Parsing takes the text together with a base folder for relative file names;
 * loading reads a file and uses that file's own folder as the base. Both report failure through
 * their return value and a message, which tests search for a fragment and do not compare whole.
 * Members are optional except where a row of the refusal table shows otherwise, so defaults are
 * checked along with the values given.
 */
#include "platform/virtual/VirtualScenarioFile.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tesmira::platform
{
namespace
{

TEST(VirtualScenarioFile, ReadsEveryKindOfDeviceAndIgnoresOtherServicesMembers)
{
    // "mixers" stands first to show that a top-level member meant for another service is passed
    // over. Inside a device the parser is strict, and an unknown member there is an error.
    const std::string json = R"({
      "mixers": [ { "name": "belongs to the mixer service" } ],
      "captureDevices": [
        { "name": "Olvek SPEAK 410 USB", "source": { "type": "tone", "frequency": 440, "amplitude": 12000 },
          "pacing": "realtime", "faults": { "unpluggedAfter": 20, "backAfterMs": 300 } },
        { "name": "Demo Speech", "source": { "type": "wav", "file": "speech.wav", "loop": true }, "pacing": "fast" },
        { "name": "Quiet", "source": { "type": "silence" },
          "faults": { "openFails": true, "queueFailsAfter": 2, "stopsDeliveringAfter": 0 } }
      ],
      "playbackDevices": [
        { "name": "Olvek SPEAK 410 USB" },
        { "name": "Recorder", "output": { "type": "wav", "file": "out/played.wav" }, "pacing": "fast" }
      ]
    })";
    VirtualScenario scenario;
    std::string error;
    // The folder is only joined to the file names. The test creates neither it nor speech.wav, and
    // parsing still has to succeed.
    ASSERT_TRUE(ParseVirtualScenario(json, "/scenarios", scenario, error)) << error;

    ASSERT_EQ(scenario.captureDevices.size(), 3u);
    const VirtualCaptureSpec& tone = scenario.captureDevices[0];
    EXPECT_EQ(tone.name, "Olvek SPEAK 410 USB");
    EXPECT_EQ(tone.source.kind, VirtualCaptureSource::Kind::Tone);
    EXPECT_EQ(tone.source.frequency, 440.0);
    EXPECT_EQ(tone.source.amplitude, 12000);
    EXPECT_EQ(tone.pacing, VirtualPacing::RealTime);
    EXPECT_EQ(tone.faults.unpluggedAfter, 20);
    EXPECT_EQ(tone.faults.backAfterMs, 300);
    // -1 marks a fault that was not asked for. It comes from leaving the member out: the table
    // below expects a written "unpluggedAfter" of -1 to be refused.
    EXPECT_EQ(tone.faults.queueFailsAfter, -1);

    const VirtualCaptureSpec& wav = scenario.captureDevices[1];
    EXPECT_EQ(wav.source.kind, VirtualCaptureSource::Kind::WavFile);
    EXPECT_EQ(wav.source.wavPath, "/scenarios/speech.wav") << "relative to the scenario's folder";
    EXPECT_TRUE(wav.source.loop);
    EXPECT_EQ(wav.pacing, VirtualPacing::AsFastAsQueued);

    const VirtualFaults& faults = scenario.captureDevices[2].faults;
    EXPECT_TRUE(faults.openFails);
    EXPECT_EQ(faults.queueFailsAfter, 2);
    // Zero is a real setting, distinct from the -1 of an absent fault, so it must not be taken for
    // "not given".
    EXPECT_EQ(faults.stopsDeliveringAfter, 0);
    EXPECT_EQ(faults.backAfterMs, -1) << "a device unplugged stays away unless told";
    EXPECT_EQ(scenario.captureDevices[2].pacing, VirtualPacing::RealTime) << "the default";

    ASSERT_EQ(scenario.playbackDevices.size(), 2u);
    // The first playback device names no output, which selects memory.
    EXPECT_EQ(scenario.playbackDevices[0].output.kind, VirtualPlaybackOutput::Kind::Memory);
    EXPECT_EQ(scenario.playbackDevices[1].output.kind, VirtualPlaybackOutput::Kind::WavFile);
    // Output files are resolved against the scenario's folder just as sources are, with the
    // subfolder kept.
    EXPECT_EQ(scenario.playbackDevices[1].output.wavPath, "/scenarios/out/played.wav");
}

TEST(VirtualScenarioFile, RefusesWhatItCannotUnderstandAndSaysWhere)
{
    struct Case
    {
        const char* json;
        const char* where;
    };
    // The fragments include the place, such as captureDevices[0].source, so a message that names
    // the wrong device or member fails too. "unplugedAfter" is misspelt on purpose: were it
    // ignored, the scenario would run with a healthy device and no hint why. An amplitude of 40000
    // exceeds 32767, the highest 16-bit sample.
    const Case cases[] = {
        {"not json", "not JSON"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"captureDevices": {}})", "\"captureDevices\" must be an array"},
        {R"({"captureDevices": [ 3 ]})", "captureDevices[0] must be an object"},
        {R"({"captureDevices": [ {"source": {"type": "silence"}} ]})", "captureDevices[0]: \"name\""},
        {R"({"playbackDevices": [ {"name": "S", "colour": "red"} ]})",
         "playbackDevices[0]: unknown member \"colour\""},
        {R"({"captureDevices": [ {"name": "M", "pacing": "slow"} ]})", "\"pacing\" must be"},
        {R"({"captureDevices": [ {"name": "M", "source": {"type": "noise"}} ]})",
         "captureDevices[0].source: \"type\""},
        {R"({"captureDevices": [ {"name": "M", "source": {"type": "wav"}} ]})",
         "\"file\" must be a file name"},
        {R"({"captureDevices": [ {"name": "M", "source": {"type": "tone", "amplitude": 40000}} ]})",
         "\"amplitude\""},
        {R"({"captureDevices": [ {"name": "M", "faults": {"unplugedAfter": 2}} ]})",
         "unknown member \"unplugedAfter\""},
        {R"({"captureDevices": [ {"name": "M", "faults": {"unpluggedAfter": -1}} ]})",
         "\"unpluggedAfter\" must be a whole"},
        {R"({"captureDevices": [ {"name": "M", "faults": {"queueFailsAfter": 1.5}} ]})",
         "\"queueFailsAfter\" must be a whole"},
        {R"({"captureDevices": [ {"name": "M", "faults": {"backAfterMs": 0.5}} ]})",
         "\"backAfterMs\" must be a whole number of milliseconds"},
        {R"({"playbackDevices": [ {"name": "S", "output": {"type": "speaker"}} ]})",
         "playbackDevices[0].output: \"type\""},
    };
    for (const Case& c : cases)
    {
        // A fresh scenario and message for each row keep one refusal from colouring the next.
        VirtualScenario scenario;
        std::string error;
        EXPECT_FALSE(ParseVirtualScenario(c.json, "/x", scenario, error)) << c.json;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.json << " gave: " << error;
    }
}

TEST(VirtualScenarioFile, LoadsFromAFileAndNamesItInErrors)
{
    test::TestSandbox sandbox;
    const auto path = sandbox.Root() / "scenario.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path)
        << R"({"captureDevices": [ {"name": "Mic", "source": {"type": "wav", "file": "a.wav"}} ]})";
    VirtualScenario scenario;
    std::string error;
    ASSERT_TRUE(LoadVirtualScenario(path.string(), scenario, error)) << error;
    // a.wav is never created, so loading a scenario does not depend on its sound files being
    // there.
    EXPECT_EQ(scenario.captureDevices.at(0).source.wavPath, (sandbox.Root() / "a.wav").string());

    EXPECT_FALSE(LoadVirtualScenario((sandbox.Root() / "missing.json").string(), scenario, error));
    EXPECT_NE(error.find("missing.json"), std::string::npos);
    // Opening the same path again empties it, leaving a lone brace that is not valid JSON. The
    // message held so far names missing.json, so finding scenario.json afterwards shows that the
    // second failure wrote its own.
    std::ofstream(path) << "{";
    EXPECT_FALSE(LoadVirtualScenario(path.string(), scenario, error));
    EXPECT_NE(error.find("scenario.json"), std::string::npos);
}

} // namespace
} // namespace tesmira::platform
