// Renders the main window with a recording loaded, off screen. With TESMIRA_SCREENSHOT_DIR set the
// picture is written there as main-window.png (docs/screenshots/ holds the committed one).

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/CurrentMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QImage>
#include <QPixmap>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;

TEST(MainWindowScreenshot, RendersWithAFileLoaded)
{
    test::EnsureApplication();
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    // The prompt is process-wide and this one lives on the stack, so the previous one is kept and
    // put back at the end; otherwise later tests would reach a destroyed object.
    platform::IPrompt* previous = platform::SetCurrentPrompt(&prompt);
    settings::CConfiguration config;
    const fs::path folder = sandbox.Root() / "files";
    fs::create_directories(folder);
    const fs::path take = folder / "Interview take 3.wav";
    const std::vector<std::uint8_t> tone = test::ToneBytes(95.0);
    test::WriteWav(take, 1, 16000, static_cast<std::uint32_t>(tone.size()), tone);
    config.SpeakerFile = take.string();
    config.PlaybackWavFile = take.string();
    config.MicrophoneVolume = 48000;
    config.SpeakersVolume = 40000;
    config.Save();

    bool deviceSelection = false;
    CRecUtilDlg window(&config, &deviceSelection, nullptr);
    // Declared after the window it refers to, so it is destroyed first.
    CMainWindowTransport parts(window, config, platform::CurrentWaveDeviceService(),
                               platform::CurrentMixerService());
    window.OnInitDialog();
    // 496000 frames at 16000 Hz are 31 seconds, which the time text set next has to match.
    window.Slider(IDC_POSITION_SLIDER)->setValue(16000 * 31);
    window.SetTimeText("0:31.00");
    window.UpdateData(false);
    window.show();
    QCoreApplication::processEvents();

    const QImage image = window.grab().toImage();
    // The grab is in device pixels: at a ratio of 2 the image is twice the window's width and
    // height.
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatioF());
    EXPECT_TRUE(prompt.Requests().empty());
    // The view's frame is black with the status text; the button bitmaps are drawn in colour.
    const QRect frame = window.ViewFrame()->geometry().translated(window.ViewFrame()->parentWidget()->pos());
    // Lightness 0 means pure black. The frame's geometry is relative to its parent, hence the
    // shift by the parent's position before the pixel is looked up.
    EXPECT_EQ(image.pixelColor(frame.left() + 5, frame.top() + 5).lightness(), 0);

    if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
    {
        // The folder must exist already, since saving does not create it and the check would fail.
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/main-window.png")));
    }
    // Closed while the recording prompt is still installed, so a message on closing would reach
    // it.
    window.close();
    platform::SetCurrentPrompt(previous);
}

} // namespace
} // namespace tesmira::ui
