#pragma once
// Puts a widget's picture straight into the widget's own X window, past Qt's backing store.
//
// A repaint through the backing store costs the window's thread a trip to the X server and back
// whenever it repaints pixels it showed a moment ago (the server may still be reading the shared
// picture), and a round of Qt's repaint machinery on top. A view that changes a few rows sixteen
// times a second pays that on every block. Here the server keeps a copy of the picture of its own
// (a pixmap): the owner sends only the pixels that changed, moves what merely scrolled within the
// server's copy, and shows the result in the window; nothing waits for an answer from the server.
//
// Only on X11, with the common 32-bit xRGB pixel layout in the server's byte order, and at one device
// pixel per pixel; Attach returns null everywhere else and the owner paints the usual way. Setting
// TESMIRA_DIRECT_DRAW=0 in the environment switches it off (the usual way then, to compare).
//
// The widget becomes a native window that paints on the screen itself; its paintEngine() must return
// null while the surface is attached, and its paintEvent() puts the asked area again (an expose).
// Use from the window's thread only.

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace tesmira::display
{

class CDirectSurface
{
public:
    // Prepares `widget` (a child widget) as a native window and makes the server's copy of its
    // picture, of the widget's size; null when this platform or pixel layout is not supported.
    static std::unique_ptr<CDirectSurface> Attach(QWidget& widget);
    ~CDirectSurface();

    CDirectSurface(const CDirectSurface&) = delete;
    CDirectSurface& operator=(const CDirectSurface&) = delete;

    // `rect` of `image` (32-bit xRGB) into the server's copy at the same place.
    void Put(const QImage& image, const QRect& rect);
    // The server's copy of `rect` moves `columns` to the left; the `columns` at its right keep what
    // they had, for a Put to replace.
    void ScrollLeft(const QRect& rect, int columns);
    // `rect` of the server's copy into the window; everything goes to the server before the thread
    // next waits for events (all surfaces' requests of one block in one write).
    void Show(const QRect& rect);
    // Put and Show of the same area.
    void PutAndShow(const QImage& image, const QRect& rect);
    // A new size of the widget: a new server copy, undefined until Put.
    void Resize(const QSize& size);

    const QSize& Size() const { return m_size; }
    // Bytes of pixels sent so far (what a benchmark or a test may want to know).
    std::uint64_t BytesSent() const { return m_nBytesSent; }

private:
    CDirectSurface(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth, const QSize& size);
    void MakePixmap();
    void FreePixmap();

    xcb_connection_t* m_pConnection;
    std::uint32_t m_window;
    std::uint8_t m_depth;
    QSize m_size;
    std::uint32_t m_pixmap = 0;
    std::uint32_t m_gc = 0;
    std::uint64_t m_nBytesSent = 0;
    std::vector<std::uint8_t> m_rows; // part rows packed for a request
};

} // namespace tesmira::display
