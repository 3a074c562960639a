// The window's volume sliders as a unit goes and comes back: plugged in again while the window watched,
// the stored level stays the user's (Record sets it again); back with a sound server that had gone, the
// level the unit has then is the user's latest. The view says when the sound server is gone.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"
#include "ui/SliderMath.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tesmira::ui
{
namespace
{

using namespace std::chrono_literals;

// The configured microphone as the mixer tells of it: the slider's level goes to it at once, as on
// the sound server.
class ScriptedLevels final : public IMixerLevels
{
public:
    void SetMicrophoneLevel(std::uint32_t level) override { microphone = level; }
    void SetSpeakerLevel(std::uint32_t) override {}
    std::optional<std::uint32_t> MicrophoneLevel() override
    {
        ++reads;
        return microphone;
    }
    void SetLevelsChangedCallback(std::function<void()> callback) override { changed = std::move(callback); }
    bool SoundServerGone() const override { return gone; }

    std::optional<std::uint32_t> microphone;
    bool gone = false;
    int reads = 0;
    std::function<void()> changed;
};

TEST(DeviceLevelNews, AUnitPluggedInAgainKeepsTheStoredLevelAndOneBackWithTheServerKeepsItsOwn)
{
    struct Case
    {
        const char* what;
        bool withTheServer;
        int slider;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {"plugged in again", false, 40, VolumeLevelFromPosition(40)},
        {"back with the sound server", true, 100, 65535},
    };
    test::EnsureApplication();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::TestSandbox sandbox;
        platform::RecordingPrompt prompt;
        platform::IPrompt* previous = platform::SetCurrentPrompt(&prompt);
        settings::CConfiguration config;
        config.MicrophoneVolume = 32768;
        config.MicrophoneVolumeChosen = true;
        config.Save();
        ScriptedLevels levels;
        levels.microphone = 39322; // 60 %: not what the user chose
        test::FakeEngine engine;
        test::FakeView view;
        bool deviceSelection = false;
        auto window = std::make_unique<CRecUtilDlg>(&config, &deviceSelection, nullptr);
        window->SetEngineLink(&engine);
        window->SetMixerLevels(&levels);
        window->SetWaveView(&view);
        window->OnInitDialog();
        QSlider* slider = window->Slider(IDC_MICROPHONE_VOLUME);
        ASSERT_EQ(slider->value(), 50);
        // The news comes from the mixer's own thread; the window looks at the devices a moment later.
        const auto news = [&]
        {
            const int before = levels.reads;
            std::thread([&] { levels.changed(); }).join();
            return test::WaitUntil([&] { return levels.reads > before; }, 5s);
        };

        slider->setSliderPosition(40); // as a drag of the slider moves it
        ASSERT_EQ(levels.microphone, VolumeLevelFromPosition(40)) << "the slider drives the unit at once";
        ASSERT_TRUE(news());

        levels.microphone.reset();
        levels.gone = c.withTheServer;
        ASSERT_TRUE(news());
        EXPECT_EQ(slider->value(), 40);
        ASSERT_FALSE(view.updates.empty());
        EXPECT_EQ(view.updates.back().second, c.withTheServer ? "No sound server" : "Ready");

        levels.microphone = 65535; // what the server gives the unit when it is back
        levels.gone = false;
        ASSERT_TRUE(news());
        EXPECT_EQ(slider->value(), c.slider);
        EXPECT_EQ(config.MicrophoneVolume, c.stored);
        EXPECT_TRUE(config.MicrophoneVolumeChosen);
        EXPECT_EQ(view.updates.back().second, "Ready");

        window.reset();
        platform::SetCurrentPrompt(previous);
    }
}

} // namespace
} // namespace tesmira::ui
