/*
 * Drives the main window on fakes to check how it finds and opens the manual, shows its version
 * box, gives up a failed start and closes. A help test writes its manual file into the sandbox,
 * saves the install folder in the configuration, builds the window, attaches the fake view and a
 * URL opener, and then runs OnInitDialog. That order matters, because the window reads the saved
 * record and uses the view during start-up. Results are read back from what the opener was handed,
 * from the recorded prompts and from the files left in the sandbox.
 */
#include "UiTestSupport.h"
#include "WindowOnFakes.h"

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
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;

// Base of the plain tests and of both parameterised fixtures, so they share the sandbox,
// configuration and prompt recorder that WindowOnFakes supplies.
class HelpAndLifecycleTest : public ::testing::Test, public test::WindowOnFakes
{
protected:
    HelpAndLifecycleTest() : WindowOnFakes(true) {}
};

TEST_F(HelpAndLifecycleTest, ManualIsTheHtmlBesideTheProgramOrElseTheChm)
{
    // The trailing slash is needed: the expected paths are built by plain concatenation of folder
    // and file name.
    const std::string folder = m_sandbox.Root().string() + "/";
    EXPECT_EQ(HelpManualPath(folder), folder + "Tesmira Recording Utility Help.chm");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the next lookup. The lookup before it answered with the .chm path although the test creates
    // no such file: that name is the fallback, not proof of a file.
    std::ofstream(folder + "Tesmira Recording Utility Help.html") << "<html></html>";
    EXPECT_EQ(HelpManualPath(folder), folder + "Tesmira Recording Utility Help.html");

    m_config.InstallDirectory = folder;
    m_config.Save(); // the window reloads the record
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    window.SetFileChooser(&m_chooser);
    std::vector<std::string> opened;
    window.SetUrlOpener(
        [&](const std::string& path)
        {
            opened.push_back(path);
            return true;
        });
    window.OnInitDialog();
    window.OnCommand(ID_HELP_MANUAL);
    // Stops here on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], folder + "Tesmira Recording Utility Help.html");
    EXPECT_EQ(m_prompt.Count(), 0u) << "the program shows no message of its own";
}

// Every way to ask for the manual: the menu item, the framework's help command, and F1 on the window
// or on whichever control has the focus.
enum class HelpTrigger
{
    MenuItem,
    HelpCommand,
    F1OnTheWindow,
    F1OnASlider,
    F1InTheTimeEdit,
};

std::string HelpTriggerName(const ::testing::TestParamInfo<HelpTrigger>& info)
{
    // Indexed by the enumerator's value, so the order must match HelpTrigger: F1OnASlider is 3 and
    // picks the fourth string. A new enumerator needs its name at the same place, or the lookup
    // runs past the array. The names become part of the test names and must stay unique, with
    // letters, digits and underscores.
    static const char* const names[] = {"MenuItem", "HelpCommand", "F1OnTheWindow", "F1OnASlider",
                                        "F1InTheTimeEdit"};
    return names[static_cast<int>(info.param)];
}

class HelpTriggerTest : public HelpAndLifecycleTest, public ::testing::WithParamInterface<HelpTrigger>
{
};

TEST_P(HelpTriggerTest, OpensTheManual)
{
    const std::string folder = m_sandbox.Root().string() + "/";
    std::ofstream(folder + "Tesmira Recording Utility Help.html") << "<html></html>";
    m_config.InstallDirectory = folder;
    m_config.Save();
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    std::vector<std::string> opened;
    window.SetUrlOpener(
        [&](const std::string& path)
        {
            opened.push_back(path);
            return true;
        });
    window.OnInitDialog();
    // The triggers enter at different levels: the menu action's own signal, the command handler
    // with ID_HELP instead of ID_HELP_MANUAL, and key events sent straight to a widget, which
    // therefore needs no focus first.
    switch (GetParam())
    {
    case HelpTrigger::MenuItem:
        window.MenuCommand(ID_HELP_MANUAL)->trigger();
        break;
    case HelpTrigger::HelpCommand:
        window.OnCommand(ID_HELP);
        break;
    case HelpTrigger::F1OnTheWindow:
        QTest::keyClick(&window, Qt::Key_F1);
        break;
    case HelpTrigger::F1OnASlider:
        QTest::keyClick(window.GetDlgItem(IDC_POSITION_SLIDER), Qt::Key_F1);
        break;
    case HelpTrigger::F1InTheTimeEdit:
        QTest::keyClick(window.GetDlgItem(IDC_TIME_EDIT), Qt::Key_F1);
        break;
    }
    // Comparing the whole list also catches a key handled twice, by the control and again by the
    // window, which would leave two entries.
    EXPECT_EQ(opened, std::vector<std::string>{folder + "Tesmira Recording Utility Help.html"});
    EXPECT_EQ(m_prompt.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpTriggerTest,
                         ::testing::Values(HelpTrigger::MenuItem, HelpTrigger::HelpCommand,
                                           HelpTrigger::F1OnTheWindow, HelpTrigger::F1OnASlider,
                                           HelpTrigger::F1InTheTimeEdit),
                         HelpTriggerName);

// A manual that cannot be shown: the user is told where it is.
struct UnopenedManualCase
{
    const char* name;
    bool htmlThere;
    // What the fake opener returns. In the NoFile row it has no effect, because the opener is not
    // called there.
    bool openerSucceeds;
    const char* shownPath; // the file name in the install folder the box names
    // Compared as a prefix, so the rest of the message may be worded freely as long as it holds
    // the path.
    const char* textStart;
    platform::PromptIcon icon;
};

class UnopenedManualTest : public HelpAndLifecycleTest,
                           public ::testing::WithParamInterface<UnopenedManualCase>
{
};

TEST_P(UnopenedManualTest, TellsTheUserWhereTheManualIs)
{
    const UnopenedManualCase& c = GetParam();
    const std::string folder = m_sandbox.Root().string() + "/";
    if (c.htmlThere)
        std::ofstream(folder + "Tesmira Recording Utility Help.html") << "<html></html>";
    m_config.InstallDirectory = folder;
    m_config.Save();
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    int openerCalls = 0;
    window.SetUrlOpener(
        [&](const std::string&)
        {
            ++openerCalls;
            return c.openerSucceeds;
        });
    window.OnInitDialog();
    window.OnCommand(ID_HELP_MANUAL);

    ASSERT_EQ(m_prompt.Count(), 1u);
    const platform::PromptRequest box = m_prompt.Requests()[0];
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a starts-with test.
    EXPECT_EQ(box.text.rfind(c.textStart, 0), 0u) << box.text;
    EXPECT_NE(box.text.find(folder + c.shownPath), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "Tesmira Recording Utility");
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_TRUE(box.ownedByWindow);
    // A missing file is reported without asking the opener; an existing one is tried once and not
    // retried after the failure.
    EXPECT_EQ(openerCalls, c.htmlThere ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnopenedManualTest,
    ::testing::Values(UnopenedManualCase{"NoFile", false, true, "Tesmira Recording Utility Help.chm",
                                         "The User's Manual was not found.", platform::PromptIcon::Warning},
                      UnopenedManualCase{"NothingOpensIt", true, false, "Tesmira Recording Utility Help.html",
                                         "The User's Manual could not be opened",
                                         platform::PromptIcon::Information}),
    [](const ::testing::TestParamInfo<UnopenedManualCase>& info) { return std::string(info.param.name); });

TEST_F(HelpAndLifecycleTest, AboutCommandShowsTheVersionBox)
{
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    window.OnInitDialog();
    QString shown;
    // Has to be arranged before the command, because the modal box holds OnCommand until it is
    // accepted. The label's text is copied out first, while the box still exists.
    test::WhenModalAppears(
        [&](QWidget* box)
        {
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

// Reports that it was not created, and counts updates so the test can tell whether start-up went
// on regardless.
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
    // The dialog has already ended, so exec() returns its result at once instead of waiting in an
    // event loop.
    EXPECT_EQ(window.exec(), 0);
}

TEST_F(HelpAndLifecycleTest, ClosingStopsTheTransportBeforeTheWindowPositionIsSaved)
{
    test::FakeView view;
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.SetWaveView(&view);
    window.OnInitDialog();
    const fs::path placement = fs::path(m_sandbox.ConfigHome()) / "Olvek";
    // Starts as true so that the test fails if the stopper is never called.
    bool placementExistedWhenStopped = true;
    int stops = 0;
    window.SetTransportStopper(
        [&]
        {
            ++stops;
            // With an error code the iterator is simply empty when the folder does not exist yet,
            // where the other overload would throw.
            std::error_code ignored;
            placementExistedWhenStopped = false;
            // Anything beside the settings file counts as the saved position, so the test does not
            // depend on that file's name.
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
