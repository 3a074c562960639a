#pragma once
// The main window's position across runs: written to the application profile when the window
// closes, read back when it opens and moved fully into the work area of the nearest screen. Only
// the position is restored unless asked to resize; the window keeps its template size.
//
// The profile is the key "Software\Olvek\<program file name>", section "Settings", entry
// "WindowPosition", text "left,top,width,height" of the window's restored frame rectangle.

#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tesmira::settings
{

// One screen: its whole rectangle and its work area (without panels and task bars).
struct ScreenArea
{
    QRect geometry;
    QRect available;
};

// The screens attached now, in virtual desktop coordinates.
using ScreenLayout = std::function<std::vector<ScreenArea>()>;

// Show commands of RestorePlacement.
enum ShowCommand
{
    kShowHide = 0,
    kShowNormal = 1,
    kShowMinimized = 2,
    kShowMaximized = 3,
};

class CWinPos
{
public:
    // Uses the screens of the running application.
    CWinPos();
    // Uses the screens `layout` reports (for tests and for callers that know better).
    explicit CWinPos(ScreenLayout layout);
    virtual ~CWinPos();

    void SavePlacement(const QWidget* window);
    void RestorePlacement(QWidget* window, int showCommand, bool resize);
    // Moves (and with `resize` shrinks) the rectangle into the work area of its screen: the one it
    // overlaps most, or the nearest when it overlaps none. False, and nothing changed, when there is
    // no screen.
    [[nodiscard]] bool FitToMonitor(int& x, int& y, int& width, int& height, bool resize) const;

    // The stored text, or empty when there is none.
    std::string ReadProfile() const;
    void WriteProfile(const std::string& text) const;
    // The profile key: "Software\Olvek\" followed by the program file's name and "\Settings".
    static std::string ProfileKey();

    // Reads "%d,%d, %d, %d" (blanks before any number allowed); returns how many numbers were read
    // from the start, 0 to 4. A number outside the int range ends the reading.
    static int ParsePosition(const std::string& text, int& x, int& y, int& width, int& height);

    std::string m_strSection = "Settings";
    std::string m_strEntry = "WindowPosition";

private:
    ScreenLayout m_layout;
};

// The attached screens of the running application (none without a GUI application).
std::vector<ScreenArea> ApplicationScreens();

} // namespace tesmira::settings
