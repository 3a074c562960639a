#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "settings/CDialogUnits.h"
#include "settings/DialogControls.h"
#include "ui/CAboutDlg.h"
#include "ui/CRecUtilDlg.h"
#include "ui/HelpManual.h"
#include "ui/ResourceIds.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;

class HelpAndLifecycleTest : public ::testing::Test
{
protected:
    HelpAndLifecycleTest()
    {
        test::EnsureApplication();
        m_previousPrompt = platform::SetCurrentPrompt(&m_prompt);
    }
    ~HelpAndLifecycleTest() override { platform::SetCurrentPrompt(m_previousPrompt); }

    test::TestSandbox m_sandbox;
    platform::RecordingPrompt m_prompt;
    platform::IPrompt* m_previousPrompt = nullptr;
    bool m_deviceSelection = true;
    test::FakeEngine m_engine;
    test::FakeMixerLevels m_mixer;
    test::ScriptedChooser m_chooser;
    settings::CConfiguration m_config;
};

TEST_F(HelpAndLifecycleTest, ManualIsTheHtmlBesideTheProgramOrElseTheChm)
{
    const std::string folder = m_sandbox.Root().string() + "/";
    EXPECT_EQ(HelpManualPath(folder), folder + "Tesmira Recording Utility Help.chm");
    std::ofstream(folder + "Tesmira Recording Utility Help.html") << "<html></html>";
    EXPECT_EQ(HelpManualPath(folder), folder + "Tesmira Recording Utility Help.html");

    m_config.InstallDirectory = folder;
    m_config.Save(); // the window reloads the record
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    window.SetFileChooser(&m_chooser);
    std::vector<std::string> opened;
    window.SetUrlOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    window.OnInitDialog();
    window.OnCommand(ID_HELP_MANUAL);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], folder + "Tesmira Recording Utility Help.html");
    EXPECT_EQ(m_prompt.Count(), 0u) << "the program shows no message of its own";
}

TEST_F(HelpAndLifecycleTest, AboutCommandShowsTheVersionBox)
{
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    window.OnInitDialog();
    QString shown;
    test::WhenModalAppears(
        [&](QWidget* box) {
            auto* about = qobject_cast<CAboutDlg*>(box);
            ASSERT_NE(about, nullptr);
            shown = qobject_cast<QLabel*>(settings::GetDlgItem(about, CAboutDlg::IDC_VERSION))->text();
            about->accept();
        },
        &window);
    window.OnCommand(ID_HELP_ABOUT);
    // The test program carries no version block of its own, so the box shows an empty version text.
    EXPECT_EQ(shown, "");
}

class FailedView final : public IWaveView
{
public:
    void Reset(int) override {}
    void Update(std::int16_t*, int, const std::string&) override { ++updates; }
    bool IsCreated() const override { return false; }
    int updates = 0;
};

TEST_F(HelpAndLifecycleTest, ViewThatCannotTakeOverItsFrameEndsTheWindowAtOnce)
{
    FailedView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    EXPECT_FALSE(window.OnInitDialog());
    EXPECT_EQ(view.updates, 0) << "nothing after the view is initialised";
    EXPECT_EQ(window.exec(), 0);
}

TEST_F(HelpAndLifecycleTest, ClosingStopsTheTransportBeforeTheWindowPositionIsSaved)
{
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    window.OnInitDialog();
    const fs::path placement = fs::path(m_sandbox.ConfigHome()) / "Olvek";
    bool placementExistedWhenStopped = true;
    int stops = 0;
    window.SetTransportStopper([&] {
        ++stops;
        std::error_code ignored;
        placementExistedWhenStopped = false;
        for (const auto& entry : fs::directory_iterator(placement, ignored))
            if (entry.path().filename() != "TesmiraRecording.conf")
                placementExistedWhenStopped = true;
    });
    window.show();
    window.reject();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(placementExistedWhenStopped) << "the position is saved after the transport stopped";
    bool placementSaved = false;
    for (const auto& entry : fs::directory_iterator(placement))
        placementSaved = placementSaved || entry.path().filename() != "TesmiraRecording.conf";
    EXPECT_TRUE(placementSaved);
}

} // namespace
} // namespace tesmira::ui
