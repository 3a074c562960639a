/*
 * Draws a widget's picture through xcb from a pixmap kept on the X server, so that exposing or
 * scrolling it needs no new upload of the whole. Attach decides whether the widget can be served;
 * Put then fills the pixmap and Show copies it to the window. A second path keeps a background, a
 * one-bit trace layer and a one-bit mask on the server, and ComposeLayers merges them into the
 * same pixmap, which again needs Show to be seen. New pixmaps hold undefined pixels, so after
 * Attach or Resize the caller must put its content again. Requests are queued and flushed when the
 * event loop is about to sleep.
 */
#include "CDirectSurface.h"

#include "DirectPixelLayout.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSysInfo>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tesmira::display
{
namespace
{

// Only the exact value "0" switches direct drawing off; unset, empty or any other text leaves it
// on.
bool SwitchedOffByEnvironment()
{
    const char* value = std::getenv("TESMIRA_DIRECT_DRAW");
    return value != nullptr && std::strcmp(value, "0") == 0;
}

// Null when there is no application or it does not run on X11. The callers also compare the result
// with a remembered connection to learn whether that one is still the application's.
xcb_connection_t* X11Connection()
{
#if QT_CONFIG(xcb)
    if (auto* x11 =
            qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
#endif
    return nullptr;
}

// The layout of the window's pixels as the server describes them (two questions to the server, once).
bool ReadLayout(xcb_connection_t* connection, xcb_window_t window, XPixelLayout& layout)
{
    // Each reply is waited for here, so this blocks for the server's answer. The geometry gives
    // the depth, the attributes give the visual; both are needed, and if either is missing the
    // layout is left untouched and Attach falls back.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool answered = geometry != nullptr && attributes != nullptr;
    if (answered)
    {
        // The setup belongs to the connection and must not be freed, unlike the two replies.
        const xcb_setup_t* setup = xcb_get_setup(connection);
        layout.depth = geometry->depth;
        layout.serverLeastSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        layout.hostLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        layout.bitmapLeastSignificantFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
        layout.bitmapUnit = setup->bitmap_format_scanline_unit;
        layout.bitmapPad = setup->bitmap_format_scanline_pad;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format))
        {
            // Depth and storage size are different things: a window of depth 24 commonly keeps
            // each pixel in 32 bits, and only this table tells.
            if (format.data->depth == layout.depth)
            {
                layout.bitsPerPixel = format.data->bits_per_pixel;
                layout.scanlinePad = format.data->scanline_pad;
            }
        }
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen))
        {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0;
                 xcb_depth_next(&depth))
            {
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
                     xcb_visualtype_next(&visual))
                {
                    // The window's visual may be listed under any screen and depth, so all are
                    // searched by id.
                    if (visual.data->visual_id != attributes->visual)
                        continue;
                    layout.trueColour = visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                        visual.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
                    layout.redMask = visual.data->red_mask;
                    layout.greenMask = visual.data->green_mask;
                    layout.blueMask = visual.data->blue_mask;
                }
            }
        }
    }
    // xcb hands out replies from malloc, and free accepts the null of a reply that failed.
    std::free(geometry);
    std::free(attributes);
    return answered;
}

// What a block drew goes to the server in one write, when the window's thread has nothing more to
// do and is about to sleep, however many surfaces drew.
void FlushBeforeSleep(xcb_connection_t* connection)
{
    // Shared by all surfaces: however many call Show before the loop sleeps, one flush sends the
    // requests of them all.
    static xcb_connection_t* pending = nullptr;
    static bool hooked = false;
    if (!hooked)
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher == nullptr)
        {
            // With no event loop to wait for, the flush happens now. hooked stays false, so the
            // next call looks for a dispatcher again.
            xcb_flush(connection);
            return;
        }
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                         []
                         {
                             // The connection may have gone with the application since it was
                             // noted, so it is used only while it is still the present one.
                             if (pending != nullptr && pending == X11Connection())
                                 xcb_flush(pending);
                             pending = nullptr;
                         });
        hooked = true;
    }
    pending = connection;
}

} // namespace

std::unique_ptr<CDirectSurface> CDirectSurface::Attach(QWidget& widget)
{
    // Attach may be asked again for a widget it served before: the usual painting unless it succeeds.
    widget.setAttribute(Qt::WA_PaintOnScreen, false);
    if (SwitchedOffByEnvironment() || widget.isWindow())
        return nullptr;
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return nullptr;
    // A native window of its own, without making the widget's parents native as well; it paints on
    // the screen itself, so the backing store neither paints it nor copies anything into it.
    widget.setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Must follow WA_DontCreateNativeAncestors, since creating the native window is the step that
    // would draw the parents in. It can also send WinIdChange to the widget while Attach is still
    // running; CBaseView ignores that through m_bAttaching.
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.setAttribute(Qt::WA_PaintOnScreen);
    const auto window = static_cast<xcb_window_t>(widget.winId());
    XPixelLayout layout;
    // The scale is the native window's screen's, known once the window exists.
    if (widget.devicePixelRatioF() != 1.0 || window == 0 || !ReadLayout(connection, window, layout) ||
        !IsXrgb32Layout(layout) || !IsLsbFirstBitmap(layout))
    {
        // The usual painting again; the native window stays, which costs nothing.
        widget.setAttribute(Qt::WA_PaintOnScreen, false);
        return nullptr;
    }
    // The widget's size serves as the pixmap's size in pixels because the scale was just found to
    // be 1.
    return std::unique_ptr<CDirectSurface>(
        new CDirectSurface(connection, window, layout.depth, layout.bitmapPad, widget.size()));
}

// False once the widget has another native window, leaves scale 1 or the application's connection
// changes. CBaseView then drops this surface and tries Attach again.
bool CDirectSurface::Follows(const QWidget& widget) const
{
    return widget.internalWinId() == m_window && widget.devicePixelRatioF() == 1.0 &&
           X11Connection() == m_pConnection;
}

CDirectSurface::CDirectSurface(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth,
                               int bitmapPad, const QSize& size)
    : m_pConnection(connection), m_window(window), m_depth(depth), m_size(size), m_nBitmapPad(bitmapPad)
{
    m_gc = xcb_generate_id(m_pConnection);
    // No exposure events for our copies: the server's copy is never hidden, and the window's own
    // exposures arrive as paint events.
    const std::uint32_t values[] = {0};
    xcb_create_gc(m_pConnection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, values);
    MakePixmap();
}

CDirectSurface::~CDirectSurface()
{
    // The connection lives as long as the application; after it, the server frees what we made.
    if (X11Connection() != m_pConnection)
        return;
    FreeLayers();
    FreePixmap();
    xcb_free_gc(m_pConnection, m_gc);
    // No Show may follow to schedule a flush, so the freeing requests are sent here.
    xcb_flush(m_pConnection);
}

void CDirectSurface::MakePixmap()
{
    // X refuses a pixmap without width or height. An empty surface therefore keeps m_pixmap at 0,
    // which Put, Show and MakeLayers take as nothing to draw on.
    if (m_size.isEmpty())
        return;
    m_pixmap = xcb_generate_id(m_pConnection);
    xcb_create_pixmap(m_pConnection, m_depth, m_pixmap, m_window, static_cast<std::uint16_t>(m_size.width()),
                      static_cast<std::uint16_t>(m_size.height()));
}

void CDirectSurface::FreePixmap()
{
    if (m_pixmap != 0)
        xcb_free_pixmap(m_pConnection, m_pixmap);
    m_pixmap = 0;
}

void CDirectSurface::Resize(const QSize& size)
{
    if (size == m_size)
        return;
    // The layers have the surface's size and go too; MakeLayers builds them again on next use.
    // Nothing is carried over from the old pixmaps, so the caller has to put picture, background,
    // layer and mask anew.
    FreeLayers();
    FreePixmap();
    m_size = size;
    MakePixmap();
}

void CDirectSurface::Put(const QImage& image, const QRect& rect)
{
    // Clipped to both picture and surface, as the copying below reads image rows by these
    // coordinates: a rectangle at x = -10, 50 wide, becomes x = 0, 40 wide.
    const QRect area = rect & image.rect() & QRect(QPoint(0, 0), m_size);
    if (m_pixmap == 0 || area.isEmpty() || image.depth() != 32)
        return;
    const std::size_t rowBytes = sizeof(std::uint32_t) * static_cast<std::size_t>(area.width());
    // Whole rows of the picture are one block of bytes already; a part of a row needs its rows
    // packed one after another.
    if (area.x() == 0 && area.width() == image.width() &&
        static_cast<std::size_t>(image.bytesPerLine()) == rowBytes)
    {
        PutImage(m_pixmap, m_gc, XCB_IMAGE_FORMAT_Z_PIXMAP, m_depth, area, image.constScanLine(area.top()),
                 rowBytes);
        return;
    }
    // m_rows is kept between calls to spare an allocation each time. For an area at x = 5, 10
    // pixels wide, each row copies 40 bytes starting at byte 20 of the image's row.
    m_rows.resize(rowBytes * static_cast<std::size_t>(area.height()));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(m_rows.data() + rowBytes * static_cast<std::size_t>(y),
                    image.constScanLine(area.top() + y) +
                        sizeof(std::uint32_t) * static_cast<std::size_t>(area.x()),
                    rowBytes);
    PutImage(m_pixmap, m_gc, XCB_IMAGE_FORMAT_Z_PIXMAP, m_depth, area, m_rows.data(), rowBytes);
}

void CDirectSurface::PutImage(std::uint32_t drawable, std::uint32_t gc, std::uint8_t format,
                              std::uint8_t depth, const QRect& area, const std::uint8_t* data,
                              std::size_t rowBytes)
{
    // A request may carry this many bytes of pixels (the length counts 4-byte units, the header too).
    const std::size_t maxBytes =
        4u * static_cast<std::size_t>(xcb_get_maximum_request_length(m_pConnection)) -
        sizeof(xcb_put_image_request_t) - 8;
    // Whole rows only. With a limit of 65535 units, 262108 bytes are left for pixels; rows of 4000
    // bytes then go 65 to a request, and 200 rows take four requests of 65, 65, 65 and 5. At least
    // one row is taken, or the loop would never advance.
    const int rowsPerRequest = std::max(1, static_cast<int>(maxBytes / rowBytes));
    for (int top = area.top(); top <= area.bottom(); top += rowsPerRequest)
    {
        // QRect's bottom() is the last row inside the area, hence the + 1 here and the <= in the
        // loop.
        const int count = std::min(rowsPerRequest, area.bottom() + 1 - top);
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(count);
        // The offset into data counts from area.top(), since data begins with the area's first
        // row, while the destination is in surface coordinates. xcb has copied or written the
        // bytes when the call returns, so the caller may reuse m_rows at once.
        xcb_put_image(m_pConnection, format, drawable, gc, static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(top), 0, depth, static_cast<std::uint32_t>(bytes),
                      data + rowBytes * static_cast<std::size_t>(top - area.top()));
        m_nBytesSent += bytes;
    }
}

void CDirectSurface::ScrollLeft(const QRect& rect, int columns)
{
    MoveLeft(m_pixmap, m_gc, rect, columns);
}

// Shifts what is already on the server, with no pixels sent; X copes with the overlap of source
// and target. For an area 100 wide and 3 columns, 97 columns move from x + 3 to x, and the last 3
// keep their old pixels until the caller puts new ones. A shift by the full width or more does
// nothing, as no old column would remain.
void CDirectSurface::MoveLeft(std::uint32_t drawable, std::uint32_t gc, const QRect& rect, int columns)
{
    const QRect area = rect & QRect(QPoint(0, 0), m_size);
    if (drawable == 0 || area.isEmpty() || columns <= 0 || columns >= area.width())
        return;
    xcb_copy_area(m_pConnection, drawable, drawable, gc, static_cast<std::int16_t>(area.x() + columns),
                  static_cast<std::int16_t>(area.y()), static_cast<std::int16_t>(area.x()),
                  static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width() - columns),
                  static_cast<std::uint16_t>(area.height()));
}

void CDirectSurface::Show(const QRect& rect)
{
    const QRect area = rect & QRect(QPoint(0, 0), m_size);
    if (m_pixmap == 0 || area.isEmpty())
        return;
    xcb_copy_area(m_pConnection, m_pixmap, m_window, m_gc, static_cast<std::int16_t>(area.x()),
                  static_cast<std::int16_t>(area.y()), static_cast<std::int16_t>(area.x()),
                  static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                  static_cast<std::uint16_t>(area.height()));
    // The copy is only queued so far; the window changes after the flush.
    FlushBeforeSleep(m_pConnection);
}

void CDirectSurface::PutAndShow(const QImage& image, const QRect& rect)
{
    Put(image, rect);
    Show(rect);
}

bool CDirectSurface::MakeLayers()
{
    // m_layer stands for the whole set: the three pixmaps and three contexts are made together
    // here and freed together in FreeLayers.
    if (m_layer != 0)
        return true;
    if (m_pixmap == 0)
        return false;
    const auto width = static_cast<std::uint16_t>(m_size.width());
    const auto height = static_cast<std::uint16_t>(m_size.height());
    m_background = xcb_generate_id(m_pConnection);
    xcb_create_pixmap(m_pConnection, m_depth, m_background, m_window, width, height);
    m_layer = xcb_generate_id(m_pConnection);
    xcb_create_pixmap(m_pConnection, 1, m_layer, m_window, width, height);
    const std::uint32_t noExposures[] = {0};
    m_gcLayer = xcb_generate_id(m_pConnection);
    // A graphics context works only on drawables of the depth it was made for. This one is made on
    // the one-bit layer and also serves the mask; the next two are made on the window, because
    // they draw into m_pixmap.
    xcb_create_gc(m_pConnection, m_gcLayer, m_layer, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    m_gcColour = xcb_generate_id(m_pConnection);
    xcb_create_gc(m_pConnection, m_gcColour, m_window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    m_mask = xcb_generate_id(m_pConnection);
    xcb_create_pixmap(m_pConnection, 1, m_mask, m_window, width, height);
    m_gcMask = xcb_generate_id(m_pConnection);
    xcb_create_gc(m_pConnection, m_gcMask, m_window, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    // The new mask's bits are undefined, so it must not be used before PutMask fills it. Colour 0
    // matches the foreground a new context starts with.
    m_bMaskSet = false;
    m_colour = 0;
    return true;
}

void CDirectSurface::FreeLayers()
{
    if (m_layer == 0)
        return;
    xcb_free_gc(m_pConnection, m_gcMask);
    xcb_free_pixmap(m_pConnection, m_mask);
    xcb_free_gc(m_pConnection, m_gcColour);
    xcb_free_gc(m_pConnection, m_gcLayer);
    xcb_free_pixmap(m_pConnection, m_layer);
    xcb_free_pixmap(m_pConnection, m_background);
    // Zeroed ids make the next MakeLayers build the set again and keep a second FreeLayers from
    // freeing it twice.
    m_layer = m_background = m_gcLayer = m_gcColour = m_mask = m_gcMask = 0;
    m_bMaskSet = false;
}

void CDirectSurface::PutBackground(const QImage& background)
{
    // Takes a picture of exactly the surface's size, and is silently ignored otherwise. Nothing
    // shows until ComposeLayers copies it, which must not happen before a background was put into
    // newly made layers.
    if (!MakeLayers() || background.size() != m_size || background.depth() != 32)
        return;
    const std::size_t rowBytes = sizeof(std::uint32_t) * static_cast<std::size_t>(m_size.width());
    if (static_cast<std::size_t>(background.bytesPerLine()) != rowBytes)
        return;
    PutImage(m_background, m_gc, XCB_IMAGE_FORMAT_Z_PIXMAP, m_depth, background.rect(),
             background.constBits(), rowBytes);
}

void CDirectSurface::PutLayer(const QImage& layer, const QRect& rect)
{
    const QRect area = rect & layer.rect() & QRect(QPoint(0, 0), m_size);
    if (area.isEmpty() || layer.depth() != 32 || !MakeLayers())
        return;
    XPixelLayout layout;
    layout.bitmapPad = static_cast<std::uint8_t>(m_nBitmapPad);
    const auto rowBytes = static_cast<std::size_t>(BitmapRowBytes(layout, area.width()));
    // Starts from zeros, as bits are packed into it and the row padding belongs to no pixel; Put
    // overwrites each byte it sends and needs no clearing.
    m_rows.assign(rowBytes * static_cast<std::size_t>(area.height()), 0);
    for (int y = 0; y < area.height(); ++y)
        PackBitmapRow(reinterpret_cast<const std::uint32_t*>(layer.constScanLine(area.top() + y)) + area.x(),
                      area.width(), m_rows.data() + rowBytes * static_cast<std::size_t>(y));
    // One plane of one bit: the bitmap format's bit order and padding, which Attach checked.
    PutImage(m_layer, m_gcLayer, XCB_IMAGE_FORMAT_XY_PIXMAP, 1, area, m_rows.data(), rowBytes);
}

void CDirectSurface::PutMask(const QImage& mask)
{
    if (mask.size() != m_size || mask.depth() != 32 || !MakeLayers())
        return;
    const QRect all(QPoint(0, 0), m_size);
    // Looks for the first pixel with any colour, leaving alpha out: opaque black, 0xff000000,
    // counts as blank. A blank mask is not uploaded, and ComposeLayers then saves its last copy.
    bool any = false;
    for (int y = 0; y < mask.height() && !any; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        any = std::any_of(row, row + mask.width(),
                          [](std::uint32_t pixel) { return (pixel & 0x00ffffffu) != 0; });
    }
    m_bMaskSet = any;
    if (!any)
        return;
    XPixelLayout layout;
    layout.bitmapPad = static_cast<std::uint8_t>(m_nBitmapPad);
    const auto rowBytes = static_cast<std::size_t>(BitmapRowBytes(layout, all.width()));
    m_rows.assign(rowBytes * static_cast<std::size_t>(all.height()), 0);
    for (int y = 0; y < all.height(); ++y)
        PackBitmapRow(reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y)), all.width(),
                      m_rows.data() + rowBytes * static_cast<std::size_t>(y));
    // m_gcLayer rather than m_gcMask: the mask is one bit deep, and m_gcMask is for drawing into
    // m_pixmap through it.
    PutImage(m_mask, m_gcLayer, XCB_IMAGE_FORMAT_XY_PIXMAP, 1, all, m_rows.data(), rowBytes);
    // The clip's pixels are taken when it is set: after the mask changed.
    const std::uint32_t clip[] = {m_mask};
    xcb_change_gc(m_pConnection, m_gcMask, XCB_GC_CLIP_MASK, clip);
}

void CDirectSurface::ScrollLayerLeft(const QRect& rect, int columns)
{
    // The columns freed on the right still hold old bits: PutLayer has to fill them before
    // ComposeLayers reads the layer.
    MoveLeft(m_layer, m_gcLayer, rect, columns);
}

void CDirectSurface::ComposeLayers(const QRect& rect, QRgb colour)
{
    const QRect area = rect & QRect(QPoint(0, 0), m_size);
    if (m_layer == 0 || m_pixmap == 0 || area.isEmpty())
        return;
    // Three steps build the area: the background wipes the old trace, the colour is filled in
    // where the layer has bits, and the background is laid once more where the mask has bits, so
    // the trace never covers those pixels.
    xcb_copy_area(m_pConnection, m_background, m_pixmap, m_gc, static_cast<std::int16_t>(area.x()),
                  static_cast<std::int16_t>(area.y()), static_cast<std::int16_t>(area.x()),
                  static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                  static_cast<std::uint16_t>(area.height()));
    // The server takes a clip mask's pixels when it is set, not when it draws: set again after
    // every change of the layer.
    if (colour != m_colour)
    {
        // A 32-bit visual takes the top byte as alpha: the trace is opaque like the rest.
        const std::uint32_t pixel[] = {m_depth == 32 ? (colour | 0xff000000u) : (colour & 0x00ffffffu)};
        // For 0xff00ff00 the pixel is 0x0000ff00 at depth 24 and 0xff00ff00 at depth 32. The
        // colour is remembered, so an unchanged one costs no request.
        xcb_change_gc(m_pConnection, m_gcColour, XCB_GC_FOREGROUND, pixel);
        m_colour = colour;
    }
    const std::uint32_t mask[] = {m_layer};
    xcb_change_gc(m_pConnection, m_gcColour, XCB_GC_CLIP_MASK, mask);
    // The clip's origin stays at 0, 0, so bit (x, y) of the layer governs pixel (x, y) of the
    // pixmap, whatever part is being composed.
    const xcb_rectangle_t fill = {static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                                  static_cast<std::uint16_t>(area.width()),
                                  static_cast<std::uint16_t>(area.height())};
    xcb_poly_fill_rectangle(m_pConnection, m_pixmap, m_gcColour, 1, &fill);
    if (m_bMaskSet)
        xcb_copy_area(m_pConnection, m_background, m_pixmap, m_gcMask, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()));
}

} // namespace tesmira::display
