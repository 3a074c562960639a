#include "platform/IWaveDeviceService.h"
#include "platform/backends/AudioBackend.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tesmira::platform
{
namespace
{

using Kind = AudioBackendChoice::Kind;

TEST(BackendSelection, CommandLineThenEnvironmentThenAutomatic)
{
    struct Case
    {
        const char* commandLine;
        const char* environment; // null: unset
        bool ok;
        Kind kind;
        const char* scenario;
    };
    const Case cases[] = {
        {"", nullptr, true, Kind::Automatic, ""},
        {"", "", true, Kind::Automatic, ""},
        {"pulse", nullptr, true, Kind::Pulse, ""},
        {"", "pulse", true, Kind::Pulse, ""},
        {"alsa", "pulse", true, Kind::Alsa, ""},
        {"alsa", nullptr, true, Kind::Alsa, ""},
        {"virtual:a.json", nullptr, true, Kind::Virtual, "a.json"},
        {"", "virtual:/x/b.json", true, Kind::Virtual, "/x/b.json"},
        {"alsa", "virtual:b.json", true, Kind::Alsa, ""},
        {"virtual:a.json", "alsa", true, Kind::Virtual, "a.json"},
        {"virtual:", nullptr, false, Kind::Alsa, ""},
        {"pulseaudio", nullptr, false, Kind::Alsa, ""},
        {"", "oss", false, Kind::Alsa, ""},
    };
    for (const Case& c : cases)
    {
        test::TestSandbox sandbox;
        if (c.environment)
            sandbox.SetEnv(kAudioEnvironmentVariable, c.environment);
        else
            unsetenv(kAudioEnvironmentVariable);
        AudioBackendChoice choice;
        std::string error;
        const std::string where =
            std::string(c.commandLine) + " / " + (c.environment ? c.environment : "(unset)");
        ASSERT_EQ(ChooseAudioBackend(c.commandLine, choice, error), c.ok) << where;
        if (!c.ok)
        {
            EXPECT_FALSE(error.empty()) << where;
            continue;
        }
        EXPECT_EQ(choice.kind, c.kind) << where;
        EXPECT_EQ(choice.scenarioPath, c.scenario) << where;
    }
}

TEST(BackendSelection, InstallsTheServicesWhileTheBackendLives)
{
    test::TestSandbox sandbox;
    const auto path = sandbox.Root() / "s.json";
    std::ofstream(path) << R"({"captureDevices": [{"name": "Demo Mic"}]})";
    IWaveDeviceService& before = CurrentWaveDeviceService();
    std::string error;
    {
        auto backend = AudioBackend::Install({Kind::Virtual, path.string()}, error);
        ASSERT_NE(backend, nullptr) << error;
        EXPECT_EQ(&CurrentWaveDeviceService(), &backend->WaveDevices());
        EXPECT_NE(backend->VirtualWaveDevices(), nullptr);
        EXPECT_EQ(backend->AlsaWaveDevices(), nullptr);
        EXPECT_EQ(CurrentWaveDeviceService().CaptureDeviceName(0), "Demo Mic");
    }
    EXPECT_EQ(&CurrentWaveDeviceService(), &before);

    EXPECT_EQ(AudioBackend::Install({Kind::Virtual, (sandbox.Root() / "none.json").string()}, error),
              nullptr);
    EXPECT_NE(error.find("none.json"), std::string::npos);
    EXPECT_EQ(&CurrentWaveDeviceService(), &before) << "nothing installed on failure";
}

TEST(BackendSelection, TheProcessBackendCanBeReplaced)
{
    test::TestSandbox sandbox;
    const auto first = sandbox.Root() / "first.json";
    const auto second = sandbox.Root() / "second.json";
    std::ofstream(first) << R"({"playbackDevices": [{"name": "First"}]})";
    std::ofstream(second) << R"({"playbackDevices": [{"name": "Second"}]})";
    std::string error;
    ASSERT_TRUE(InstallProcessAudioBackend("virtual:" + first.string(), error)) << error;
    EXPECT_EQ(CurrentWaveDeviceService().PlaybackDeviceName(0), "First");
    ASSERT_TRUE(InstallProcessAudioBackend("virtual:" + second.string(), error)) << error;
    EXPECT_EQ(CurrentWaveDeviceService().PlaybackDeviceName(0), "Second");
    EXPECT_FALSE(InstallProcessAudioBackend("virtual:" + (sandbox.Root() / "gone.json").string(), error));
    EXPECT_EQ(CurrentWaveDeviceService().PlaybackDeviceName(0), "Second")
        << "a failed choice changes nothing";
}

} // namespace
} // namespace tesmira::platform
