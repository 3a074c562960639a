/*
 * Checks how the audio option is expanded, when the demo is offered, and how the demo's device
 * names enter the configuration without replacing stored ones. Tests that touch settings, files or
 * the environment each build their own TestSandbox first. The save tests write a configuration,
 * then build a new one to see what the next run would read.
 */
#include "app/AudioStartup.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tesmira::app
{
namespace
{

TEST(AudioStartupTest, DemoNameExpandsToTheScenarioBesideTheProgram)
{
    // Only the exact demo name is expanded; a scenario path, another backend and an empty option
    // come back unchanged. The folder is passed with its trailing slash.
    EXPECT_EQ(ExpandAudioOption("virtual:demo", "/opt/tesmira/"), "virtual:/opt/tesmira/demo/demo.json");
    EXPECT_EQ(ExpandAudioOption("virtual:/tmp/x.json", "/opt/tesmira/"), "virtual:/tmp/x.json");
    EXPECT_EQ(ExpandAudioOption("alsa", "/opt/tesmira/"), "alsa");
    EXPECT_EQ(ExpandAudioOption("", "/opt/tesmira/"), "");
}

TEST(AudioStartupTest, DemoIsOfferedOnlyWithoutDevicesAndWithoutAChoice)
{
    test::TestSandbox sandbox;
    const std::string folder = sandbox.Root().string() + "/";
    // A value inherited from the shell running the tests would count as a choice and spoil the
    // cases below.
    unsetenv("TESMIRA_AUDIO");
    // No option and no capture device, yet no offer, because the scenario file does not exist yet.
    EXPECT_FALSE(ShouldOfferDemo("", 0, folder)) << "no demo shipped";

    std::filesystem::create_directories(sandbox.Root() / "demo");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // cases run.
    std::ofstream(sandbox.Root() / "demo" / "demo.json") << "{}";
    struct Case
    {
        const char* option;
        int capture;
        bool offered;
    };
    // A sound server with only its stand-in output still has nothing to record from.
    const Case cases[] = {
        {"", 0, true}, {"", 1, false}, {"alsa", 0, false}, {"pulse", 0, false}, {"virtual:x.json", 0, false}};
    // Only the first row is offered: one capture device is enough to refuse, and so is any named
    // option, even with no devices.
    for (const Case& c : cases)
        EXPECT_EQ(ShouldOfferDemo(c.option, c.capture, folder), c.offered) << c.option << " " << c.capture;

    // The same arguments as the first row, which was offered, so the variable alone makes the
    // difference.
    sandbox.SetEnv("TESMIRA_AUDIO", "alsa");
    EXPECT_FALSE(ShouldOfferDemo("", 0, folder)) << "the environment chose";
}

} // namespace
} // namespace tesmira::app

namespace tesmira::app
{
namespace
{

// A device service with one named device in each direction, both at id 0. Opening yields null, as
// these tests use only the names.
class TwoDevices final : public platform::IWaveDeviceService
{
public:
    int CaptureDeviceCount() const override { return 1; }
    std::string CaptureDeviceName(int id) const override { return id == 0 ? "Virtual Speakerphone" : ""; }
    int PlaybackDeviceCount() const override { return 1; }
    std::string PlaybackDeviceName(int id) const override { return id == 0 ? "Virtual Speaker" : ""; }
    std::unique_ptr<platform::IWaveDeviceHandle> OpenCaptureDevice(int, const platform::WaveDeviceFormat&,
                                                                   platform::AutoResetEvent&) override
    {
        return nullptr;
    }
    std::unique_ptr<platform::IWaveDeviceHandle> OpenPlaybackDevice(int, const platform::WaveDeviceFormat&,
                                                                    platform::AutoResetEvent&) override
    {
        return nullptr;
    }
};

TEST(AudioStartupTest, DemoDevicesFillOnlyNamesNotChosenYet)
{
    test::TestSandbox sandbox;
    settings::CConfiguration config;
    TwoDevices devices;
    EXPECT_TRUE(IsDemoOption("virtual:demo"));
    // The option must match whole; a file name that merely begins like the demo's is an ordinary
    // scenario.
    EXPECT_FALSE(IsDemoOption("virtual:demo.json"));
    // Both names are still empty here, so both get filled.
    UseDemoDevices(config, devices);
    EXPECT_EQ(config.RecordingDevice, "Virtual Speakerphone");
    EXPECT_EQ(config.PlaybackDevice, "Virtual Speaker");

    // Names already chosen must survive a second call with the same devices.
    config.RecordingDevice = "My Own Unit";
    config.PlaybackDevice = "My Own Unit";
    UseDemoDevices(config, devices);
    EXPECT_EQ(config.RecordingDevice, "My Own Unit");
    EXPECT_EQ(config.PlaybackDevice, "My Own Unit");
}

// However the demo's names reach the record (filled in at start-up, or put there by the device
// resolution at a start), a save keeps the names stored before the demo ran.
struct DemoSaveCase
{
    const char* name;
    const char* storedBefore; // "" for none
    bool resolutionPicksTheDemo;
};

class DemoDevicesSave : public ::testing::TestWithParam<DemoSaveCase>
{
};

// Follows one run with the demo and the start after it: store the user's names if the case has
// any, let the demo's names in, save an unrelated change, then read everything back through a new
// configuration.
TEST_P(DemoDevicesSave, LeavesTheStoredDeviceNamesAlone)
{
    const DemoSaveCase& c = GetParam();
    test::TestSandbox sandbox;
    // Without stored names nothing is saved beforehand, so the save under test is the first one.
    if (*c.storedBefore != '\0')
    {
        settings::CConfiguration user;
        user.RecordingDevice = c.storedBefore;
        user.PlaybackDevice = c.storedBefore;
        user.Save();
    }
    settings::CConfiguration config;
    TwoDevices demo;
    UseDemoDevices(config, demo);
    // UseDemoDevices leaves a stored name in place, so this case writes the demo's names over it
    // directly, as device resolution would.
    if (c.resolutionPicksTheDemo)
    {
        config.RecordingDevice = demo.CaptureDeviceName(0);
        config.PlaybackDevice = demo.PlaybackDeviceName(0);
    }
    // Gives the save a real change, so the last check can tell a save that spares the device names
    // from one that writes nothing.
    config.SpeakersVolume = 32768;
    config.SpeakersVolumeChosen = true;
    config.Save(); // as a volume slider or a loaded file does
    EXPECT_FALSE(config.RecordingDevice.empty()) << "the demo's names are used while it runs";

    settings::CConfiguration nextRun;
    // For the case with nothing stored this expects an empty name, not the demo's.
    EXPECT_EQ(nextRun.RecordingDevice, c.storedBefore);
    EXPECT_EQ(nextRun.PlaybackDevice, c.storedBefore);
    EXPECT_EQ(nextRun.SpeakersVolume, 32768u) << "everything else is saved";
}

// The two cases cover both routes: names filled into empty fields, and names put over the user's
// own. The generator uses each case's name as the test's suffix.
INSTANTIATE_TEST_SUITE_P(Table, DemoDevicesSave,
                         ::testing::Values(DemoSaveCase{"NothingStoredBefore", "", false},
                                           DemoSaveCase{"UsersUnitStored", "Kuvo QL510", true}),
                         [](const ::testing::TestParamInfo<DemoSaveCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace tesmira::app
