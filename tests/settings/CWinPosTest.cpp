/*
 * Checks how a window position is fitted to the screens, parsed from text, and saved and restored
 * through the profile. The first two groups are tables that call FitToMonitor and ParsePosition
 * directly, without a window. PlacementTest then joins the steps on a real widget: the stored text
 * is read and parsed, the result is fitted and the window is moved. CWinPos gets its screens from
 * a callback, so the expected numbers do not depend on the display of the machine.
 */
#include "settings/CWinPos.h"

#include "GuiApplication.h"
#include "TestSandbox.h"
#include "settings/DefaultPaths.h"

#include <QCoreApplication>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tesmira::settings
{
namespace
{

// One 1920 × 1080 screen with a 40-pixel panel at the bottom.
const ScreenArea kMain{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
// A second screen to the right of it.
const ScreenArea kRight{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
// One screen with the panel on top.
const ScreenArea kPanelOnTop{QRect(0, 0, 1920, 1080), QRect(0, 40, 1920, 1040)};
// A square screen, a short one whose middle stands beside it, and a tall one apart from it.
const ScreenArea kSquare{QRect(0, 0, 1000, 1000), QRect(0, 0, 1000, 1000)};
// A window at 600,300 of 800 x 400 covers 400 x 400 pixels of the square screen but 400 x 200 of
// this one, so it goes to the square screen and x becomes 1000 - 800 = 200.
const ScreenArea kShortBeside{QRect(1000, 400, 1000, 200), QRect(1000, 400, 1000, 200)};
// A window at y = 1300 that spans x from 500 to 2010 lies 300 pixels below the square screen but
// 100 below this one, so this one is chosen. The width of 1510 does not fit into 1000, so x
// becomes the left edge, 2000, and y becomes 1200 - 100 = 1100.
const ScreenArea kTallApart{QRect(2000, 0, 1000, 1200), QRect(2000, 0, 1000, 1200)};

struct FitCase
{
    const char* name;
    std::vector<ScreenArea> screens;
    QRect stored;
    // With true, a window larger than the work area is shrunk to it; with false, its size is kept
    // and its left or top edge is aligned.
    bool resize;
    QRect expected;
    bool fitted = true;
};

class FitToMonitorTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitToMonitorTest, PlacesTheRectangleInsideTheNearestWorkArea)
{
    const FitCase& c = GetParam();
    const std::vector<ScreenArea> screens = c.screens;
    const CWinPos pos([screens] { return screens; });
    int x = c.stored.x();
    int y = c.stored.y();
    int width = c.stored.width();
    int height = c.stored.height();
    // The four numbers are changed in place. Without any screen the call returns false and leaves
    // them as they were.
    EXPECT_EQ(pos.FitToMonitor(x, y, width, height, c.resize), c.fitted);
    EXPECT_EQ(QRect(x, y, width, height), c.expected);
}

// A window that sticks out is pushed back by as much as needed: 1408 + 612 = 2020 passes 1920, so
// x becomes 1920 - 612 = 1308, and below the panel y becomes 1040 - 372 = 668. In the row with
// huge numbers the far edges still fit into an int, as QRect needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitToMonitorTest,
    ::testing::Values(
        FitCase{"inside", {kMain}, QRect(120, 80, 612, 372), false, QRect(120, 80, 612, 372)},
        FitCase{"far_up_left", {kMain}, QRect(-5000, -5000, 612, 372), false, QRect(0, 0, 612, 372)},
        FitCase{"right_edge_by_100", {kMain}, QRect(1408, 80, 612, 372), false, QRect(1308, 80, 612, 372)},
        FitCase{"below_the_panel", {kMain}, QRect(100, 900, 612, 372), false, QRect(100, 668, 612, 372)},
        FitCase{"panel_on_top", {kPanelOnTop}, QRect(300, 0, 612, 372), false, QRect(300, 40, 612, 372)},
        // The right screen is gone: the window comes back to the one that is left.
        FitCase{"detached_screen", {kMain}, QRect(2500, 100, 612, 372), false, QRect(1308, 100, 612, 372)},
        FitCase{
            "second_screen", {kMain, kRight}, QRect(2500, 100, 612, 372), false, QRect(2500, 100, 612, 372)},
        FitCase{"left_of_both", {kMain, kRight}, QRect(-3000, 200, 612, 372), false, QRect(0, 200, 612, 372)},
        FitCase{
            "right_of_both", {kMain, kRight}, QRect(4000, 200, 612, 372), false, QRect(2588, 200, 612, 372)},
        // The window's centre is on the short screen, but most of the window is on the square one.
        FitCase{"largest_overlap_not_the_centre",
                {kSquare, kShortBeside},
                QRect(600, 300, 800, 400),
                false,
                QRect(200, 300, 800, 400)},
        // On no screen: the tall screen's edge is nearest, though the centre is nearer the square one.
        FitCase{"nearest_edge_not_the_centre",
                {kSquare, kTallApart},
                QRect(500, 1300, 1510, 100),
                false,
                QRect(2000, 1100, 1510, 100)},
        FitCase{"wider_than_screen", {kMain}, QRect(500, 10, 2000, 372), false, QRect(0, 10, 2000, 372)},
        FitCase{"wider_resized", {kMain}, QRect(500, 10, 2000, 1200), true, QRect(0, 0, 1920, 1040)},
        FitCase{"huge_numbers",
                {kMain},
                QRect(INT_MAX - 700, INT_MAX - 400, 612, 372),
                false,
                QRect(1308, 668, 612, 372)},
        FitCase{"no_screen", {}, QRect(-5000, -5000, 612, 372), false, QRect(-5000, -5000, 612, 372), false}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

struct ParseCase
{
    const char* text;
    // The count of numbers read from the start of the text; fields after that count keep the value
    // they had before the call.
    int read;
    int x;
    int y;
    int width;
    int height;
};

class ParsePositionTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParsePositionTest, ReadsNumbersWithBlanksBeforeAny)
{
    const ParseCase& c = GetParam();
    // The -1 marks a value that ParsePosition did not write, so a partial read shows which outputs
    // were left alone.
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
    EXPECT_EQ(CWinPos::ParsePosition(c.text, x, y, width, height), c.read);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
}

// Reading stops at the first thing that is not a number or a comma in its place. 99999999999 does
// not fit into a 32-bit int, so nothing is read, not even the 5 after it, and "1;2;3;4" ends after
// the 1.
INSTANTIATE_TEST_SUITE_P(Texts, ParsePositionTest,
                         ::testing::Values(ParseCase{"120,80,612,372", 4, 120, 80, 612, 372},
                                           ParseCase{"120,80, 612, 372", 4, 120, 80, 612, 372},
                                           ParseCase{" -5000 , -5000,1,2", 4, -5000, -5000, 1, 2},
                                           ParseCase{"7,8", 2, 7, 8, -1, -1},
                                           ParseCase{"7", 1, 7, -1, -1, -1},
                                           ParseCase{"abc", 0, -1, -1, -1, -1},
                                           ParseCase{"", 0, -1, -1, -1, -1},
                                           ParseCase{"99999999999,5,6,7", 0, -1, -1, -1, -1},
                                           ParseCase{"1;2;3;4", 1, 1, -1, -1, -1}));

// Placement against the profile, in a private settings folder.
class PlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Size and position differ from the stored values used in the tests, so a restored window
        // can be told from one that was left alone.
        m_window.resize(500, 300);
        m_window.move(400, 300);
    }

    std::filesystem::path ProfileFile() const
    {
        return m_sandbox.ConfigHome() / "Olvek" /
               (QCoreApplication::applicationName().toStdString() + ".conf");
    }

    // The application is set up before m_window, as a QWidget needs one, and the sandbox before
    // m_pos.
    QApplication& m_application = test::GuiApplication();
    test::TestSandbox m_sandbox;
    CWinPos m_pos{[] { return std::vector<ScreenArea>{kMain}; }};
    QWidget m_window;
};

TEST_F(PlacementTest, RestoreMovesToTheStoredPositionAndKeepsTheWindowSize)
{
    for (const char* stored : {"120,80,612,372", "120,80, 612, 372"})
    {
        // Moving the window back makes the second round prove its own restore, as both texts lead
        // to the same position.
        m_window.move(400, 300);
        m_pos.WriteProfile(stored);
        m_pos.RestorePlacement(&m_window, kShowHide, false);
        EXPECT_EQ(m_window.pos(), QPoint(120, 80)) << stored;
        EXPECT_EQ(m_window.size(), QSize(500, 300)) << stored;
        EXPECT_FALSE(m_window.isVisible());
    }
}

TEST_F(PlacementTest, RestoreWithResizeTakesTheStoredSizeWithinTheWorkArea)
{
    m_pos.WriteProfile("100,100,3000,700");
    m_pos.RestorePlacement(&m_window, kShowHide, true);
    // The stored width of 3000 is cut to 1920, which leaves x = 0 as the one place that fits. The
    // height is kept, since 100 + 700 stays above the panel at 1040.
    EXPECT_EQ(m_window.pos(), QPoint(0, 100));
    EXPECT_EQ(m_window.size(), QSize(1920, 700));
}

TEST_F(PlacementTest, WithoutAReadablePositionTheWindowStaysButIsFitted)
{
    // Nothing is stored yet, so the window's own position is fitted: 1800 + 500 passes 1920 and x
    // becomes 1420.
    m_window.move(1800, 300);
    m_pos.RestorePlacement(&m_window, kShowHide, false);
    EXPECT_EQ(m_window.pos(), QPoint(1420, 300));

    m_pos.WriteProfile("garbage");
    m_window.move(400, 300);
    m_pos.RestorePlacement(&m_window, kShowHide, false);
    EXPECT_EQ(m_window.pos(), QPoint(400, 300));
}

TEST_F(PlacementTest, SaveWritesLeftTopWidthHeightIntoTheSettingsSection)
{
    m_window.move(130, 90);
    m_pos.SavePlacement(&m_window);
    ASSERT_TRUE(std::filesystem::exists(ProfileFile()));
    QSettings profile(QString::fromStdString(ProfileFile().string()), QSettings::IniFormat);
    EXPECT_EQ(profile.value("Settings/WindowPosition").toString(), QStringLiteral("130,90,500,300"));
    EXPECT_EQ(m_pos.ReadProfile(), "130,90,500,300");
    EXPECT_EQ(CWinPos::ProfileKey(),
              "Software\\Olvek\\" + QCoreApplication::applicationName().toStdString() + "\\Settings");
}

TEST_F(PlacementTest, AHandWrittenUnquotedValueIsReadWhole)
{
    std::filesystem::create_directories(ProfileFile().parent_path());
    {
        std::ofstream file(ProfileFile());
        // The value has no quotes, and QSettings takes such text with commas for a list of
        // strings. ReadProfile must still return the whole text, or fewer than 4 numbers would be
        // parsed. The inner block closes the file before it is read.
        file << "[Settings]\nWindowPosition=120,80, 612, 372\n";
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    EXPECT_EQ(CWinPos::ParsePosition(m_pos.ReadProfile(), x, y, width, height), 4);
    EXPECT_EQ(QRect(x, y, width, height), QRect(120, 80, 612, 372));
}

} // namespace
} // namespace tesmira::settings
