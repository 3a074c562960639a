// The audio backend brings its mixers with its wave devices: a virtual scenario's "mixers" become the
// process's mixer service for as long as the backend lives.

#include "platform/CurrentMixerService.h"
#include "platform/backends/AudioBackend.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tesmira::platform
{
namespace
{

std::string WriteScenario(const std::filesystem::path& folder, const std::string& mixers)
{
    const std::filesystem::path path = folder / "scenario.json";
    std::ofstream(path)
        << R"({ "captureDevices": [ { "name": "Unit" } ], "playbackDevices": [ { "name": "Unit" } ])"
        << mixers << "}";
    return path.string();
}

TEST(BackendMixers, AVirtualScenariosMixersAreInstalledWithItsDevices)
{
    test::TestSandbox sandbox;
    // The zeros are positions in the scenario's device lists, so this one mixer serves both "Unit"
    // devices; that is why capture device 0 must lead to mixer 0 below.
    const std::string scenario = WriteScenario(
        sandbox.Root(), R"(, "mixers": [ { "name": "Unit", "captureDevices": [0], "playbackDevices": [0],
                              "destinations": [ { "type": "waveIn", "controls": [ { "type": "volume" } ] } ] } ])");
    AudioBackendChoice choice{AudioBackendChoice::Kind::Virtual, scenario};
    std::string error;
    {
        // The backend is owned by this inner block, whose closing brace destroys it and so ends
        // the installation before the last check.
        std::unique_ptr<AudioBackend> backend = AudioBackend::Install(choice, error);
        ASSERT_TRUE(backend) << error;
        EXPECT_EQ(&CurrentMixerService(), &backend->Mixers());
        EXPECT_EQ(CurrentMixerService().MixerCount(), 1);
        EXPECT_EQ(CurrentMixerService().MixerOfCaptureDevice(0), 0);
    }
    EXPECT_EQ(CurrentMixerService().MixerCount(), 0) << "the empty service is back";
}

TEST(BackendMixers, AScenarioWithBrokenMixersInstallsNothing)
{
    test::TestSandbox sandbox;
    const std::string scenario = WriteScenario(
        sandbox.Root(), R"(, "mixers": [ { "name": "Unit", "destinations": [ { "type": "nonsense" } ] } ])");
    AudioBackendChoice choice{AudioBackendChoice::Kind::Virtual, scenario};
    std::string error;
    EXPECT_FALSE(AudioBackend::Install(choice, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(CurrentMixerService().MixerCount(), 0);
}

} // namespace
} // namespace tesmira::platform
