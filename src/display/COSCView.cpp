#include "COSCView.h"

#include "COscViewAccessible.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tesmira::display
{
namespace
{
// Where the status text's top-left corner sits: 180 pixels in, 24 pixels above the middle row.
constexpr int kStatusLeft = 180;
constexpr int kStatusAboveMiddle = 24;
// The least room the status keeps from the view's edges when it has to move left to fit.
constexpr int kStatusMargin = 4;
// The black ring around each letter of the status, where the trace gives way.
constexpr qreal kStatusRing = 2.0;

// One pixel of the back buffer: the trace's where the layer has one (it is black elsewhere), the
// background's otherwise.
inline std::uint32_t ComposePixel(std::uint32_t under, std::uint32_t over)
{
    const std::uint32_t trace = (over & 0x00ffffffu) != 0 ? 0xffffffffu : 0u;
    return (over & trace) | (under & ~trace);
}

// One row, four pixels per step without branches, which the compiler turns into vector operations.
void ComposeRow(const std::uint32_t* __restrict under, const std::uint32_t* __restrict over,
                std::uint32_t* __restrict out, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        out[x] = ComposePixel(under[x], over[x]);
        out[x + 1] = ComposePixel(under[x + 1], over[x + 1]);
        out[x + 2] = ComposePixel(under[x + 2], over[x + 2]);
        out[x + 3] = ComposePixel(under[x + 3], over[x + 3]);
    }
    for (; x < width; ++x)
        out[x] = ComposePixel(under[x], over[x]);
}
} // namespace

COSCView::COSCView(QWidget* parent) : CBaseView(parent)
{
    InstallViewAccessibility();
}

COSCView::~COSCView() = default;

bool COSCView::Create(QWidget* parent, int controlId)
{
    if (!CreateBuffers(parent, controlId))
        return false;
    // Width 0: one-pixel cosmetic lines whatever the scaling.
    m_penGrid = QPen(QColor(0, 128, 0), 0, Qt::SolidLine);
    m_penTrace = QPen(QColor(0, 255, 0), 0, Qt::SolidLine);
    m_background = m_backBuffer;
    m_background.detach();
    m_bBackground = false;
    DrawGrid(m_backBuffer);
    m_trace = std::make_unique<COscTrace>(m_rcClient.width(), m_rcClient.height());
    m_layer = std::make_unique<CTraceLayer>(m_rcClient.width(), m_rcClient.height(), m_penTrace.color());
    m_nTraceTop = m_rcClient.height();
    m_nTraceBottom = -1;
    return true;
}

void COSCView::Reset(int samplesPerScreen)
{
    if (m_trace)
    {
        m_trace->Reset(samplesPerScreen);
        m_layer->Invalidate();
    }
}

void COSCView::Update(std::int16_t* samples, int count, const QString& status)
{
    if (samples != nullptr && m_trace && count >= 0)
    {
        // The columns this build scrolls the trace by, as the trace itself reckons them.
        const int span = m_trace->SamplesPerScreen();
        const int scrolled =
            span > 0 ? COscTrace::NewColumns(m_trace->Width(), span, std::min(count, span)) : 0;
        BuildTrace(samples, count);
        const bool newBackground = ShowStatus(status);
        DrawTrace(scrolled);
        // The rows that held the trace before and the rows that hold it now; all of them after a
        // new status.
        const int top = newBackground ? 0 : std::min(m_nTraceTop, m_layer->TopRow());
        const int bottom =
            newBackground ? m_rcClient.height() - 1 : std::max(m_nTraceBottom, m_layer->BottomRow());
        const int moved = newBackground ? -1 : m_layer->LastScrolledColumns();
        if (m_surface)
            // The server composes what the screen shows; the back buffer follows when read.
            m_bBackBufferBehind = true;
        else if (moved < 0)
            Compose(top, bottom);
        else
            ComposeScrolled(top, bottom, moved);
        m_nTraceTop = m_layer->TopRow();
        m_nTraceBottom = m_layer->BottomRow();
        Present(top, bottom, moved);
        return;
    }
    ShowStatus(status);
    // The status without a trace.
    if (!m_backBuffer.isNull())
        m_backBuffer = m_background.copy();
    m_bBackBufferBehind = false;
    MarkScreenStale();
    m_nTraceTop = m_rcClient.height();
    m_nTraceBottom = -1;
    if (m_trace)
    {
        m_trace->Flatten();
        m_layer->Invalidate();
    }
    // The status shows at the next paint, whoever asks for one.
    update();
}

void COSCView::PaintFromParent()
{
    // The whole client area, without erasing: the back buffer covers every pixel.
    QWidget::update();
}

void COSCView::CatchUpBackBuffer()
{
    if (!m_bBackBufferBehind)
        return;
    m_bBackBufferBehind = false;
    Compose(0, m_rcClient.height() - 1);
}

void COSCView::ScreenWentStale()
{
    m_bLayersOnServer = false;
}

void COSCView::DrawGrid(QImage& image)
{
    if (image.isNull())
        return;
    const int w = m_rcClient.width();
    const int h = m_rcClient.height();
    QPainter painter(&image);
    painter.setPen(m_penGrid);
    for (const int row : {h / 2, h / 4, (3 * h) / 4})
        painter.drawLine(0, row, w, row);
}

bool COSCView::ShowStatus(const QString& status)
{
    if (m_background.isNull() || (m_bBackground && status == m_strBackground))
        return false;
    m_strBackground = status;
    m_bBackground = true;
    m_bLayersOnServer = false;
    m_background.fill(m_clrBackground);
    DrawGrid(m_background);
    m_statusMask = QImage(m_background.size(), QImage::Format_RGB32);
    m_statusMask.fill(Qt::black);
    m_rcStatus = QRect();
    if (!status.isEmpty())
    {
        // A long status moves left, and if it still does not fit it is made smaller: it is never cut.
        QFont font = m_statusFont;
        const int room = m_rcClient.width() - 2 * kStatusMargin;
        int width = QFontMetrics(font).horizontalAdvance(status);
        if (width > room && room > 0 && font.pixelSize() > 1)
        {
            font.setPixelSize(std::max(1, font.pixelSize() * room / width));
            width = QFontMetrics(font).horizontalAdvance(status);
        }
        const QFontMetrics metrics(font);
        const int left =
            std::max(kStatusMargin, std::min(kStatusLeft, m_rcClient.width() - kStatusMargin - width));
        const int top = m_rcClient.height() / 2 - kStatusAboveMiddle;
        const QPoint origin(left, top + metrics.ascent());
        QPainter painter(&m_background);
        painter.setFont(font);
        // The text stands on a black box of its own cell, which hides the grid behind it.
        painter.fillRect(QRect(left, top, width, metrics.height()), m_clrBackground);
        painter.setPen(m_clrText);
        painter.drawText(origin, status);
        painter.end();
        // The letters and a black ring around them stay on top of the trace.
        QPainterPath letters;
        letters.addText(QPointF(origin), font, status);
        QPainter mask(&m_statusMask);
        mask.setRenderHint(QPainter::Antialiasing, false);
        mask.setPen(QPen(Qt::white, 2 * kStatusRing, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        mask.setBrush(Qt::white);
        mask.drawPath(letters);
        mask.end();
        m_rcStatus = letters.boundingRect()
                         .adjusted(-kStatusRing - 1, -kStatusRing - 1, kStatusRing + 1, kStatusRing + 1)
                         .toAlignedRect() &
                     m_statusMask.rect();
    }
    FindBackgroundSpans();
    AnnounceViewStatus(this);
    return true;
}

void COSCView::FindBackgroundSpans()
{
    const int w = m_background.width();
    m_backgroundSpans.assign(static_cast<std::size_t>(m_background.height()), {w, -1});
    for (int y = 0; y < m_background.height(); ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(m_background.constScanLine(y));
        auto& [first, last] = m_backgroundSpans[static_cast<std::size_t>(y)];
        if (row[0] != row[w - 1])
        {
            first = 0;
            last = w - 1;
            continue;
        }
        for (int x = 0; x < w; ++x)
        {
            if (row[x] != row[0])
            {
                first = std::min(first, x);
                last = x;
            }
        }
    }
}

void COSCView::BuildTrace(std::int16_t* samples, int count)
{
    m_trace->Build(samples, count);
}

void COSCView::DrawTrace(int scrolledColumns)
{
    m_layer->Draw(m_trace->Points(), m_trace->PointCount(), scrolledColumns);
}

void COSCView::Compose(int first, int last)
{
    const QImage& trace = m_layer->Image();
    if (m_backBuffer.isNull() || trace.size() != m_backBuffer.size() ||
        m_background.size() != m_backBuffer.size())
        return;
    first = std::max(first, 0);
    last = std::min(last, m_backBuffer.height() - 1);
    const int w = m_backBuffer.width();
    for (int y = first; y <= last; ++y)
    {
        ComposeRow(reinterpret_cast<const std::uint32_t*>(m_background.constScanLine(y)),
                   reinterpret_cast<const std::uint32_t*>(trace.constScanLine(y)),
                   reinterpret_cast<std::uint32_t*>(m_backBuffer.scanLine(y)), w);
        KeepStatusOnTop(y);
    }
}

void COSCView::KeepStatusOnTop(int y)
{
    if (y < m_rcStatus.top() || y > m_rcStatus.bottom() || m_statusMask.size() != m_backBuffer.size())
        return;
    const auto* mask = reinterpret_cast<const std::uint32_t*>(m_statusMask.constScanLine(y));
    const auto* under = reinterpret_cast<const std::uint32_t*>(m_background.constScanLine(y));
    auto* out = reinterpret_cast<std::uint32_t*>(m_backBuffer.scanLine(y));
    for (int x = m_rcStatus.left(); x <= m_rcStatus.right(); ++x)
    {
        if ((mask[x] & 0x00ffffffu) != 0)
            out[x] = under[x];
    }
}

void COSCView::ComposeScrolled(int first, int last, int columns)
{
    const QImage& trace = m_layer->Image();
    if (m_backBuffer.isNull() || trace.size() != m_backBuffer.size() ||
        m_background.size() != m_backBuffer.size() ||
        m_backgroundSpans.size() != static_cast<std::size_t>(m_backBuffer.height()))
        return;
    first = std::max(first, 0);
    last = std::min(last, m_backBuffer.height() - 1);
    const int w = m_backBuffer.width();
    const std::size_t kept = sizeof(std::uint32_t) * static_cast<std::size_t>(w - columns);
    for (int y = first; y <= last; ++y)
    {
        const auto* under = reinterpret_cast<const std::uint32_t*>(m_background.constScanLine(y));
        const auto* over = reinterpret_cast<const std::uint32_t*>(trace.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(m_backBuffer.scanLine(y));
        if (columns > 0)
        {
            std::memmove(out, out + columns, kept);
            const auto [bgFirst, bgLast] = m_backgroundSpans[static_cast<std::size_t>(y)];
            if (bgFirst <= bgLast)
            {
                const int from = std::max(bgFirst - columns, 0);
                ComposeRow(under + from, over + from, out + from, bgLast - from + 1);
            }
        }
        for (const auto& [runFirst, runEnd] : m_layer->StrokedRuns())
            ComposeRow(under + runFirst, over + runFirst, out + runFirst, runEnd - runFirst);
        if (y >= m_rcStatus.top() && y <= m_rcStatus.bottom())
        {
            // What moved out from under the status shows the trace again; then the status goes on top.
            const int from = std::max(m_rcStatus.left() - columns, 0);
            ComposeRow(under + from, over + from, out + from, m_rcStatus.right() - from + 1);
            KeepStatusOnTop(y);
        }
    }
}

void COSCView::Present(int first, int last, int movedColumns)
{
    ++m_nPresents;
    FollowNativeWindow();
    first = std::max(first, 0);
    last = std::min(last, m_rcClient.height() - 1);
    m_rcPresented = last >= first ? QRect(0, first, m_rcClient.width(), last - first + 1) : QRect();
    if (!isVisible() || m_rcPresented.isEmpty())
    {
        if (!m_rcPresented.isEmpty())
            MarkScreenStale();
        return;
    }
    if (m_surface)
    {
        PutOnScreen(movedColumns);
        return;
    }
    // Only the rows that changed, at the window's next paint: the paint of the whole window then
    // takes them together with whatever else changed (the time text) in one trip to the screen.
    update(m_rcPresented);
}

void COSCView::PutOnScreen(int movedColumns)
{
    // The server composes the picture itself from the background and the trace layer, as Compose
    // does here: the background goes to it once per status, the layer as bits, and per block only
    // the layer's stroked columns; the rest of the layer moves within the server.
    const QRect all = m_backBuffer.rect();
    if (!m_bLayersOnServer || m_bScreenStale || movedColumns < 0)
    {
        m_surface->PutBackground(m_background);
        m_surface->PutMask(m_statusMask);
        m_surface->PutLayer(m_layer->Image(), all);
        m_surface->ComposeLayers(all, m_penTrace.color().rgb());
        m_surface->Show(all);
        m_bLayersOnServer = true;
        m_bScreenStale = false;
        return;
    }
    const QRect& rows = m_rcPresented;
    m_surface->ScrollLayerLeft(rows, movedColumns);
    for (const auto& [runFirst, runEnd] : m_layer->StrokedRuns())
        m_surface->PutLayer(m_layer->Image(), QRect(runFirst, rows.top(), runEnd - runFirst, rows.height()));
    m_surface->ComposeLayers(rows, m_penTrace.color().rgb());
    m_surface->Show(rows);
}

} // namespace tesmira::display
