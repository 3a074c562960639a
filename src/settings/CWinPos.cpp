#include "CWinPos.h"

#include "CRegHelper.h"
#include "PlacementText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

namespace tesmira::settings
{
namespace
{
std::string ProgramName()
{
    std::string name = QCoreApplication::applicationName().toStdString();
    if (name.empty())
    {
        std::error_code error;
        name = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    }
    return name.empty() ? std::string("TesmiraRecording") : name;
}

// The window's restored rectangle, frame included, as the placement records it.
QRect NormalRect(const QWidget* window)
{
    QRect rect = window->frameGeometry();
    if (window->isMaximized() || window->isMinimized() || window->isFullScreen())
    {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
        {
            // The frame margins of the current state apply to the restored rectangle too.
            const QRect frame = window->frameGeometry();
            const QRect client = window->geometry();
            rect = normal.adjusted(frame.left() - client.left(), frame.top() - client.top(),
                                   frame.right() - client.right(), frame.bottom() - client.bottom());
        }
    }
    return rect;
}

// A rectangle's edges in 64 bits, right and bottom exclusive, so that no stored value can overflow.
struct Span
{
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};

Span SpanOf(const QRect& rect)
{
    return {rect.left(), rect.top(), static_cast<std::int64_t>(rect.left()) + rect.width(),
            static_cast<std::int64_t>(rect.top()) + rect.height()};
}

// The area two rectangles share (0 when they do not meet).
std::int64_t OverlapArea(const Span& a, const Span& b)
{
    const std::int64_t width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// Squared distance between two rectangles that do not meet: the gaps between their nearest edges.
std::int64_t GapSquared(const Span& a, const Span& b)
{
    const std::int64_t dx = a.right <= b.left ? b.left - a.right : (b.right <= a.left ? a.left - b.right : 0);
    const std::int64_t dy = a.bottom <= b.top ? b.top - a.bottom : (b.bottom <= a.top ? a.top - b.bottom : 0);
    return dx * dx + dy * dy;
}

// The screen a rectangle belongs to, as the desktop decides it for windows: the one it overlaps most,
// else, when it overlaps none, the one nearest to it. Ties go to the earlier screen.
const ScreenArea& NearestScreen(const std::vector<ScreenArea>& screens, const Span& rect)
{
    const ScreenArea* chosen = &screens.front();
    std::int64_t largest = 0;
    for (const ScreenArea& screen : screens)
    {
        const std::int64_t area = OverlapArea(rect, SpanOf(screen.geometry));
        if (area > largest)
        {
            largest = area;
            chosen = &screen;
        }
    }
    if (largest > 0)
        return *chosen;
    std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
    for (const ScreenArea& screen : screens)
    {
        const std::int64_t gap = GapSquared(rect, SpanOf(screen.geometry));
        if (gap < nearest)
        {
            nearest = gap;
            chosen = &screen;
        }
    }
    return *chosen;
}
} // namespace

std::vector<ScreenArea> ApplicationScreens()
{
    std::vector<ScreenArea> areas;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back({screen->geometry(), screen->availableGeometry()});
    return areas;
}

CWinPos::CWinPos() : m_layout(ApplicationScreens) {}

CWinPos::CWinPos(ScreenLayout layout)
    : m_layout(layout ? std::move(layout) : ScreenLayout(ApplicationScreens))
{
}

CWinPos::~CWinPos() = default;

std::string CWinPos::ProfileKey()
{
    return "Software\\Olvek\\" + ProgramName() + "\\Settings";
}

std::string CWinPos::ReadProfile() const
{
    const std::string file = CRegHelper::FileForSubKey(ProfileKey());
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return {};
    QSettings profile(QString::fromStdString(file), QSettings::IniFormat);
    profile.beginGroup(QString::fromStdString(m_strSection));
    const QVariant value = profile.value(QString::fromStdString(m_strEntry));
    // An unquoted text with commas comes back as a list; the stored text is the joined list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

void CWinPos::WriteProfile(const std::string& text) const
{
    // The profile lives in the same store as the settings key, so the same helper creates it.
    CRegHelper key;
    if (!key.Create(ProfileKey()))
        return;
    std::string group;
    const std::string file = CRegHelper::FileForSubKey(ProfileKey(), &group);
    QSettings profile(QString::fromStdString(file), QSettings::IniFormat);
    profile.beginGroup(QString::fromStdString(m_strSection));
    profile.setValue(QString::fromStdString(m_strEntry), QString::fromStdString(text));
    profile.sync();
}

int CWinPos::ParsePosition(const std::string& text, int& x, int& y, int& width, int& height)
{
    int* const fields[] = {&x, &y, &width, &height};
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    int read = 0;
    for (int* field : fields)
    {
        if (read > 0)
        {
            while (p != end && std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            if (p == end || *p != ',')
                break;
            ++p;
        }
        while (p != end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p != end && *p == '+')
            ++p;
        int value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc())
            break;
        *field = value;
        p = next;
        ++read;
    }
    return read;
}

void CWinPos::SavePlacement(const QWidget* window)
{
    if (window == nullptr)
        return;
    ReportedPlacement reported;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        reported.platform = QGuiApplication::platformName().toStdString();
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    reported.waylandSession = wayland != nullptr && *wayland != '\0';
    reported.frame = NormalRect(window);
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    reported.clientOrigin = reported.frame.topLeft() + (client.topLeft() - frame.topLeft());
    // Where the platform cannot tell where the window is, the last real position stays stored.
    if (const std::optional<std::string> text = PlacementText(reported, ReadProfile()))
        WriteProfile(*text);
}

void CWinPos::RestorePlacement(QWidget* window, int showCommand, bool resize)
{
    if (window == nullptr)
        return;
    const std::string text = ReadProfile();
    const QRect current = NormalRect(window);
    int x = current.left();
    int y = current.top();
    int width = current.width();
    int height = current.height();
    int storedX = 0;
    int storedY = 0;
    int storedWidth = width;
    int storedHeight = height;
    // A text without two readable numbers at its start holds no position: the window stays put.
    const int read = text.empty() ? 0 : ParsePosition(text, storedX, storedY, storedWidth, storedHeight);
    if (read >= 2)
    {
        x = storedX;
        y = storedY;
        if (resize && read == 4)
        {
            width = storedWidth;
            height = storedHeight;
        }
    }
    (void)FitToMonitor(x, y, width, height, resize); // no screen: the stored place stands

    // The frame is placed at (x, y); the client area keeps its offset inside the frame.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (resize)
        window->resize(std::max(1, width - (frame.width() - client.width())),
                       std::max(1, height - (frame.height() - client.height())));
    window->move(x, y);
    // A window that exists on the display but was never shown has no frame yet, so Qt takes the
    // position for the client area's: under a window manager that decorates it, the frame would
    // open higher and further left by the frame's thickness at every start. The stored position is
    // the frame's, so the window manager is asked to put the frame's corner there.
    if (QWindow* handle = window->windowHandle(); read >= 2 && handle != nullptr && !window->isVisible())
        handle->setFramePosition(QPoint(x, y));

    switch (showCommand)
    {
    case kShowHide:
        // Hidden for now: the window's owner shows it when its set-up is done (a dialog shows
        // itself when its modal run starts), so the visibility is left as it is.
        break;
    case kShowMinimized:
        window->showMinimized();
        break;
    case kShowMaximized:
        window->showMaximized();
        break;
    default:
        window->showNormal();
        break;
    }
}

bool CWinPos::FitToMonitor(int& x, int& y, int& width, int& height, bool resize) const
{
    const std::vector<ScreenArea> screens = m_layout();
    if (screens.empty())
        return false;

    const Span rect{x, y, static_cast<std::int64_t>(x) + width, static_cast<std::int64_t>(y) + height};
    const Span work = SpanOf(NearestScreen(screens, rect).available);
    const std::int64_t left = work.left;
    const std::int64_t top = work.top;
    const std::int64_t right = work.right;
    const std::int64_t bottom = work.bottom;
    std::int64_t w = width;
    std::int64_t h = height;
    if (resize)
    {
        w = std::min(w, right - left);
        h = std::min(h, bottom - top);
    }
    std::int64_t px = x;
    std::int64_t py = y;
    if (px < left)
        px = left;
    if (py < top)
        py = top;
    if (px + w > right)
    {
        px = right - w;
        if (px < left)
            px = left;
    }
    if (py + h > bottom)
    {
        py = bottom - h;
        if (py < top)
            py = top;
    }
    x = static_cast<int>(px);
    y = static_cast<int>(py);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace tesmira::settings
