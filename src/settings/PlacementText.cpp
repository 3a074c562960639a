/*
 * Builds the placement text from the reported frame, taking the corner from the earlier stored
 * text when the reported one fails the position test.
 */
#include "PlacementText.h"

#include "CWinPos.h"

#include <cstdio>

namespace tesmira::settings
{
namespace
{
std::string PositionText(int x, int y, int width, int height)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", x, y, width, height);
    return text;
}
} // namespace

bool PositionIsReal(const ReportedPlacement& reported)
{
    // A prefix match, so "wayland-egl" is refused as well as "wayland".
    if (reported.platform.rfind("wayland", 0) == 0)
        return false;
    const bool decorated = reported.frame.topLeft() != reported.clientOrigin;
    if (reported.waylandSession && reported.platform == "xcb" && decorated &&
        reported.clientOrigin == QPoint(0, 0))
        return false;
    return true;
}

std::optional<std::string> PlacementText(const ReportedPlacement& reported, const std::string& stored)
{
    const QRect& frame = reported.frame;
    if (PositionIsReal(reported))
        return PositionText(frame.left(), frame.top(), frame.width(), frame.height());
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Only the corner is reused, so a result of 2 is enough: stored "40,60,800,600" with a 1024 by
    // 768 frame gives "40,60,1024,768".
    if (stored.empty() || CWinPos::ParsePosition(stored, x, y, width, height) < 2)
        return std::nullopt;
    return PositionText(x, y, frame.width(), frame.height());
}

} // namespace tesmira::settings
