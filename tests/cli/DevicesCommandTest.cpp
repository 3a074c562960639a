// tesmira devices, run as a user runs it, against the virtual devices of a scenario and against the
// tests' own ALSA configuration.

#include "AlsaTestConfig.h"
#include "RunProgram.h"
#include "TestSandbox.h"
#include "TestSoundServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tesmira::cli
{
namespace
{

// Takes the words a user would type after the program name. The list is passed by value, so the
// caller's own is not changed.
test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args);
}

class DevicesCommandTest : public ::testing::Test
{
protected:
    // Writes the scenario anew at the same path and returns that path. The stream is a temporary,
    // so the file is flushed and closed at the end of its statement, before the tool is started on
    // it.
    std::string Scenario()
    {
        const auto path = m_sandbox.Root() / "demo.json";
        std::ofstream(path) << R"({
          "mixers": [],
          "captureDevices": [ { "name": "Olvek SPEAK 410 USB" }, { "name": "Demo Mic" } ],
          "playbackDevices": [ { "name": "Olvek SPEAK 410 USB" } ]
        })";
        return path.string();
    }

    test::TestSandbox m_sandbox;
};

TEST_F(DevicesCommandTest, ListsTheVirtualDevicesOfAScenarioByName)
{
    // The numbers start again at 0 for playback, and the same name may stand on both sides.
    const std::string expected = "capture 0: Olvek SPEAK 410 USB\n"
                                 "capture 1: Demo Mic\n"
                                 "playback 0: Olvek SPEAK 410 USB\n";
    const auto byOption = Tesmira({"devices", "--audio", "virtual:" + Scenario()});
    EXPECT_EQ(byOption.exitStatus, 0) << byOption.err;
    EXPECT_EQ(byOption.out, expected);
    EXPECT_EQ(byOption.err, "audio: virtual devices: demo.json\n");

    m_sandbox.SetEnv("TESMIRA_AUDIO", "virtual:" + Scenario());
    const auto byEnvironment = Tesmira({"devices"});
    EXPECT_EQ(byEnvironment.exitStatus, 0) << byEnvironment.err;
    EXPECT_EQ(byEnvironment.out, expected);
}

TEST_F(DevicesCommandTest, ListsTheAlsaTestDevicesByName)
{
    test::AlsaTestSettings settings;
    settings.captureFile = m_sandbox.Root() / "mic.raw";
    settings.playbackFile = m_sandbox.Root() / "speaker.raw";
    // The configuration is a named object so that it lives past the run of the tool, until the
    // test ends.
    test::AlsaTestConfig config(m_sandbox, settings);
    // The command line's "alsa" wins over a virtual choice in the environment.
    m_sandbox.SetEnv("TESMIRA_AUDIO", "virtual:" + Scenario());
    const auto result = Tesmira({"--audio", "alsa", "devices"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(std::string("capture ")), std::string::npos);
    // The match runs from ": " to the end of the line: the device may have any number, but its
    // name must be complete.
    EXPECT_NE(result.out.find(std::string(": ") + test::kFileMicName + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(std::string(": ") + test::kFileSpeakerName + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(std::string(": ") + settings.pulseDescription + "\n"), std::string::npos)
        << result.out;
    // Every capture line comes before every playback line.
    EXPECT_LT(result.out.rfind("capture "), result.out.find("playback "));
    // The scenario would print "capture 0: Olvek SPEAK 410 USB" and then "capture 1: Demo Mic".
    // Finding that sequence here would mean the environment had won.
    EXPECT_EQ(result.out.find("Olvek SPEAK 410 USB\ncapture"), std::string::npos);
}

TEST_F(DevicesCommandTest, RefusesWhatItCannotUse)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 1 is for a well-formed command whose file cannot be had, status 2 for words the
    // command does not take.
    const Case cases[] = {
        {{"devices", "--audio", "virtual:" + (m_sandbox.Root() / "missing.json").string()},
         1,
         "missing.json"},
        {{"devices", "extra"}, 2, "takes no arguments"},
    };
    for (const Case& c : cases)
    {
        const auto result = Tesmira(c.args);
        EXPECT_EQ(result.exitStatus, c.status) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // An unknown choice in the environment counts as a usage error. The message has to name the
    // variable, because nothing on the command line is wrong.
    m_sandbox.SetEnv("TESMIRA_AUDIO", "oss");
    const auto result = Tesmira({"devices"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("TESMIRA_AUDIO"), std::string::npos) << result.err;
}

// Without a choice the tool goes through the sound server that answers, says which, and lists the
// server's devices; with none answering it falls back to ALSA and says why.
TEST_F(DevicesCommandTest, WithoutAChoiceTheSoundServerIsUsedWhenOneAnswers)
{
    // A choice left in the environment would keep the tool from looking for a server by itself.
    unsetenv("TESMIRA_AUDIO");
    for (const std::string& name : test::TestSoundServerNames())
    {
        auto server = test::MakeTestSoundServer(name, m_sandbox.Root() / name);
        // The skip returns from the whole test, so the fallback checks after the loop are not run
        // either.
        if (!server->MissingTools().empty())
            GTEST_SKIP() << server->MissingTools();
        std::string error;
        ASSERT_TRUE(server->Start(16000, error)) << error;
        ASSERT_EQ(server->AddSpeakerphone("usb", "SPEAK 410 Mono", "Olvek SPEAK 410 USB").size(), 2u);
        m_sandbox.SetEnv("PULSE_SERVER", server->ServerAddress());
        const auto result = Tesmira({"devices"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // The comparison is exact, so a loudspeaker's monitor listed as a further capture device
        // would fail it.
        EXPECT_EQ(result.out, "capture 0: Olvek SPEAK 410 USB\nplayback 0: Olvek SPEAK 410 USB\n") << name;
        // rfind with position 0 can match at the start alone, which makes this a "starts with"
        // test.
        EXPECT_EQ(result.err.rfind("audio: sound server: ", 0), 0u) << result.err;
        server->Stop();
    }
    // PULSE_SERVER still holds the address of the last server, which is stopped by now, so the
    // connection is refused.
    const auto fallback = Tesmira({"devices"});
    EXPECT_EQ(fallback.exitStatus, 0) << fallback.err;
    EXPECT_EQ(fallback.err.rfind("audio: ALSA (", 0), 0u) << fallback.err;
    // A server asked for by name is not replaced by ALSA: the same refused connection now ends in
    // status 1.
    const auto asked = Tesmira({"devices", "--audio", "pulse"});
    EXPECT_EQ(asked.exitStatus, 1);
    EXPECT_NE(asked.err.find("sound server is not running (Connection refused)"), std::string::npos)
        << asked.err;
}

} // namespace
} // namespace tesmira::cli
