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
// Qt may make the widget a new native window (a new parent, a window destroyed and created again) and
// the widget may move to a screen of another scale: the surface then stands for a window that is gone
// or no longer one pixel per pixel. The owner asks Follows() before it draws and on QEvent::WinIdChange
// and attaches anew when it does not (the new window gets its own server copies; the old are freed).
// Use from the window's thread only.

#include <QImage>
#include <QRect>
#include <QRgb>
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

    // A picture made of a background and a layer of one colour over it (the layer's pixels are
    // black or that colour) is composed by the server: the background goes to it when it changes,
    // the layer as one bit per pixel, and of that only the columns that changed.
    // The whole `background` to the server.
    void PutBackground(const QImage& background);
    // `rect` of `layer` to the server, as bits: set where the layer is not black.
    void PutLayer(const QImage& layer, const QRect& rect);
    // The server's layer in `rect` moves `columns` to the left, as ScrollLeft.
    void ScrollLayerLeft(const QRect& rect, int columns);
    // The whole `mask` to the server, as bits (set where it is not black): where it is set the
    // background stays on top of the layer (the letters of a status over a trace).
    void PutMask(const QImage& mask);
    // `rect` of the server's copy is made the background with `colour` wherever the layer is set,
    // and the background again wherever the mask is set.
    void ComposeLayers(const QRect& rect, QRgb colour);

    // True while `widget`'s native window is the one the surface draws into, at one device pixel per
    // pixel.
    [[nodiscard]] bool Follows(const QWidget& widget) const;
    // The window's depth: 24, or 32 for a visual with alpha (the surface then makes every pixel opaque).
    std::uint8_t Depth() const { return m_depth; }

    const QSize& Size() const { return m_size; }
    // Bytes of pixels sent so far (what a benchmark or a test may want to know).
    std::uint64_t BytesSent() const { return m_nBytesSent; }

private:
    CDirectSurface(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth, int bitmapPad,
                   const QSize& size);
    void MakePixmap();
    void FreePixmap();
    // The background and layer pixmaps and their drawing contexts, made at their first use.
    [[nodiscard]] bool MakeLayers();
    void FreeLayers();
    // Rows of `rect` of a pixmap move `columns` to the left within the server.
    void MoveLeft(std::uint32_t drawable, std::uint32_t gc, const QRect& rect, int columns);
    void PutImage(std::uint32_t drawable, std::uint32_t gc, std::uint8_t format, std::uint8_t depth,
                  const QRect& area, const std::uint8_t* data, std::size_t rowBytes);

    xcb_connection_t* m_pConnection;
    std::uint32_t m_window;
    std::uint8_t m_depth;
    QSize m_size;
    std::uint32_t m_pixmap = 0;
    std::uint32_t m_gc = 0;
    int m_nBitmapPad;
    std::uint32_t m_background = 0; // the server's background picture
    std::uint32_t m_layer = 0;      // the server's layer, one bit deep
    std::uint32_t m_gcLayer = 0;    // draws on the layer
    std::uint32_t m_gcColour = 0;   // fills with the layer's colour through the layer
    std::uint32_t m_mask = 0;       // the server's mask, one bit deep (see PutMask)
    std::uint32_t m_gcMask = 0;     // copies the background through the mask
    bool m_bMaskSet = false;        // the mask has set pixels
    QRgb m_colour = 0;
    std::uint64_t m_nBytesSent = 0;
    std::vector<std::uint8_t> m_rows; // part rows packed for a request
};

} // namespace tesmira::display
