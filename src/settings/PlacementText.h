#pragma once
// What the window placement stores when the window closes, from what the platform reports. On a
// Wayland desktop a program is never told where its window is: Qt's Wayland platform reports the
// frame at the origin, and X11 programs under XWayland may see their window at the X screen's origin
// while the compositor shows it elsewhere. Such a made-up position must not replace the user's last
// real one; the size is still true and is kept.

#include <QPoint>
#include <QRect>

#include <optional>
#include <string>

namespace tesmira::settings
{

struct ReportedPlacement
{
    std::string platform;        // QGuiApplication::platformName(): "xcb", "wayland", "offscreen", ...
    bool waylandSession = false; // a Wayland compositor runs the desktop (WAYLAND_DISPLAY is set)
    QRect frame;                 // the window's restored rectangle, frame included
    QPoint clientOrigin;         // the top left corner of its client area, in the same coordinates
};

// True when the reported position is where the window really is: not on Qt's Wayland platform, and
// not a decorated window whose client area sits at the screen origin under XWayland (a compositor that
// does not tell X where it placed the window leaves it there; a window manager never puts a title bar
// above the screen).
[[nodiscard]] bool PositionIsReal(const ReportedPlacement& reported);

// The "left,top,width,height" text to store, or nothing to leave the stored text as it is: a real
// position is stored whole; otherwise the stored position (when `stored` holds one) with the reported
// size, and nothing without a stored position.
std::optional<std::string> PlacementText(const ReportedPlacement& reported, const std::string& stored);

} // namespace tesmira::settings
