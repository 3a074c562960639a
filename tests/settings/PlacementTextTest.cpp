// What the window placement stores on closing, by what the platform reports: a real position is
// stored whole; a made-up one (Wayland, a compositor that does not tell XWayland where the window is)
// leaves the stored position and stores only the size.

#include "settings/PlacementText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tesmira::settings
{
namespace
{

struct PlacementCase
{
    const char* name;
    const char* platform;
    bool waylandSession;
    QRect frame;
    QPoint clientOrigin;
    const char* stored;
    std::optional<std::string> saved; // nothing: the stored text stays as it is
};

class PlacementTextTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(PlacementTextTest, SavesOnlyWhatIsTrue)
{
    const PlacementCase& c = GetParam();
    const ReportedPlacement reported{c.platform, c.waylandSession, c.frame, c.clientOrigin};
    EXPECT_EQ(PlacementText(reported, c.stored), c.saved);
}

const QRect kWaylandFrame(-3, -30, 604, 374);
const QRect kXWaylandFrame(-6, -27, 674, 438);

INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTextTest,
    ::testing::Values(
        PlacementCase{"X11", "xcb", false, QRect(120, 80, 612, 372), QPoint(126, 107), "10,10,1,1",
                      "120,80,612,372"},
        PlacementCase{"X11NothingStored", "xcb", false, QRect(120, 80, 612, 372), QPoint(126, 107), "",
                      "120,80,612,372"},
        // A real window manager may let the user drag the frame past the screen's edge.
        PlacementCase{"X11DraggedPastTheEdge", "xcb", false, kXWaylandFrame, QPoint(0, 0), "120,80,612,372",
                      "-6,-27,674,438"},
        PlacementCase{"WaylandKeepsTheStoredPosition", "wayland", true, kWaylandFrame, QPoint(0, 0),
                      "120,80,612,372", "120,80,604,374"},
        PlacementCase{"WaylandStoredWithBlanks", "wayland", true, kWaylandFrame, QPoint(0, 0),
                      "120,80, 612, 372", "120,80,604,374"},
        PlacementCase{"WaylandStoredPositionOnly", "wayland", true, kWaylandFrame, QPoint(0, 0), "120,80",
                      "120,80,604,374"},
        PlacementCase{"WaylandNothingStored", "wayland", true, kWaylandFrame, QPoint(0, 0), "", std::nullopt},
        PlacementCase{"WaylandUnreadableStored", "wayland", true, kWaylandFrame, QPoint(0, 0), "abc",
                      std::nullopt},
        PlacementCase{"WaylandOneNumberStored", "wayland", true, kWaylandFrame, QPoint(0, 0), "7",
                      std::nullopt},
        PlacementCase{"WaylandEgl", "wayland-egl", true, QRect(0, 0, 604, 374), QPoint(0, 0),
                      "120,80,612,372", "120,80,604,374"},
        PlacementCase{"XWaylandAtTheOrigin", "xcb", true, kXWaylandFrame, QPoint(0, 0), "120,80,612,372",
                      "120,80,674,438"},
        PlacementCase{"XWaylandAtTheOriginNothingStored", "xcb", true, kXWaylandFrame, QPoint(0, 0), "",
                      std::nullopt},
        // A compositor that tells XWayland where its windows are: the position is real.
        PlacementCase{"XWaylandPlaced", "xcb", true, QRect(200, 150, 674, 438), QPoint(206, 177),
                      "120,80,612,372", "200,150,674,438"},
        // Without decoration the client area is the frame: the origin is a place like any other.
        PlacementCase{"XWaylandUndecoratedAtTheOrigin", "xcb", true, QRect(0, 0, 662, 405), QPoint(0, 0),
                      "120,80,612,372", "0,0,662,405"},
        PlacementCase{"Offscreen", "offscreen", false, QRect(130, 90, 500, 300), QPoint(130, 90), "",
                      "130,90,500,300"}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmira::settings
