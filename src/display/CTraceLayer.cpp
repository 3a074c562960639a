#include "CTraceLayer.h"

#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace tesmira::display
{

CTraceLayer::CTraceLayer(int width, int height, const QColor& colour)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      // Width 0: a one-pixel cosmetic line whatever the scaling, as the view has always drawn it.
      m_pen(colour, 0, Qt::SolidLine), m_polyline(2 * m_width),
      m_drawn(static_cast<std::size_t>(2 * m_width)), m_dirty(static_cast<std::size_t>(m_width), 0)
{
    if (m_width > 0 && m_height > 0)
    {
        m_image = QImage(m_width, m_height, QImage::Format_RGB32);
        m_image.fill(Qt::black);
    }
}

void CTraceLayer::Draw(const std::vector<TracePoint>& points, int count, int scrolledColumns)
{
    count = std::clamp(count, 0, static_cast<int>(points.size()));
    if (m_polyline.size() < count)
        m_polyline.resize(count);
    const int k = scrolledColumns;
    bool full = !m_bValid || m_image.isNull() || count != m_drawnCount || count < 2 || k < 0 || k >= m_width;
    if (!full)
    {
        std::fill(m_dirty.begin(), m_dirty.end(), 0);
        const int s = 2 * k;
        // Point i is where the scroll puts the drawn point i + s: same row, k columns further left.
        const auto moved = [&](int i)
        {
            const std::size_t from = static_cast<std::size_t>(i + s);
            return i + s < count && points[static_cast<std::size_t>(i)].y == m_drawn[from].y &&
                   points[static_cast<std::size_t>(i)].x == m_drawn[from].x - k;
        };
        const auto kept = [&](int segment) { return segment >= 0 && moved(segment) && moved(segment + 1); };
        // New strokes that are not drawn strokes moved: their columns are stroked again.
        for (int j = 0; j + 1 < count; ++j)
            if (!kept(j))
                MarkStroke(points[static_cast<std::size_t>(j)], points[static_cast<std::size_t>(j + 1)], 0);
        // Drawn strokes that no new stroke continues (the ones scrolled out at the left, the ones
        // replaced at the right): the columns they were moved to are cleared and stroked again.
        for (int j = 0; j + 1 < count; ++j)
            if (!kept(j - s))
                MarkStroke(m_drawn[static_cast<std::size_t>(j)], m_drawn[static_cast<std::size_t>(j + 1)],
                           -k);
        // The columns the scroll uncovers.
        std::fill(m_dirty.end() - k, m_dirty.end(), 1);
        const auto dirty = static_cast<int>(std::count(m_dirty.begin(), m_dirty.end(), 1));
        // Past half the width, one stroke of everything is as cheap and simpler.
        full = dirty > m_width / 2;
        if (!full)
        {
            if (k > 0)
                ScrollLeft(k);
            StrokeDirtyColumns(points, count);
            m_nLastStroked = dirty;
            m_nLastScrolled = k;
        }
    }
    if (full)
        DrawAll(points, count);
    Remember(points, count);
}

void CTraceLayer::MarkStroke(const TracePoint& a, const TracePoint& b, int shift)
{
    // A stroke's pixels lie within the columns of its two ends; one column more on each side costs
    // little and leaves no doubt about where a line's rounding puts its end pixels.
    const int low = std::max(std::min(a.x, b.x) + shift - 1, 0);
    const int high = std::min(std::max(a.x, b.x) + shift + 1, m_width - 1);
    for (int c = low; c <= high; ++c)
        m_dirty[static_cast<std::size_t>(c)] = 1;
}

void CTraceLayer::ScrollLeft(int columns)
{
    // Draw scrolls only by less than the width; more would move rows by a negative length.
    assert(columns >= 0 && columns < m_width);
    // Rows outside the trace's rows are black and stay black.
    const int top = std::max(m_top, 0);
    const int bottom = std::min(m_bottom, m_height - 1);
    const std::size_t kept = sizeof(std::uint32_t) * static_cast<std::size_t>(m_width - columns);
    for (int y = top; y <= bottom; ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(m_image.scanLine(y));
        std::memmove(row, row + columns, kept);
    }
}

void CTraceLayer::StrokeDirtyColumns(const std::vector<TracePoint>& points, int count)
{
    // The runs of dirty columns, cleared first straight in the pixels, then stroked with one painter.
    m_runs.clear();
    for (int first = 0; first < m_width;)
    {
        if (m_dirty[static_cast<std::size_t>(first)] == 0)
        {
            ++first;
            continue;
        }
        int end = first;
        while (end < m_width && m_dirty[static_cast<std::size_t>(end)] != 0)
            ++end;
        m_runs.emplace_back(first, end);
        first = end;
    }
    const std::uint32_t black = QColor(Qt::black).rgb();
    // Rows outside the trace's rows of the last Draw are black already (they were not moved either).
    const int top = std::max(m_top, 0);
    const int bottom = std::min(m_bottom, m_height - 1);
    for (int y = top; y <= bottom; ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(m_image.scanLine(y));
        for (const auto& [first, end] : m_runs)
            std::fill(row + first, row + end, black);
    }
    QPainter painter(&m_image);
    painter.setPen(m_pen);
    for (const auto& [first, end] : m_runs)
    {
        // The strokes that reach the columns, with two more on each side: the first and the last
        // stroke of a polyline end differently from the inner ones, and those ends must fall
        // outside the clip.
        int firstStroke = -1;
        int lastStroke = -1;
        for (int j = 0; j + 1 < count; ++j)
        {
            const TracePoint& a = points[static_cast<std::size_t>(j)];
            const TracePoint& b = points[static_cast<std::size_t>(j + 1)];
            if (std::max(a.x, b.x) >= first - 1 && std::min(a.x, b.x) <= end)
            {
                if (firstStroke < 0)
                    firstStroke = j;
                lastStroke = j;
            }
        }
        if (firstStroke < 0)
            continue;
        const int from = std::max(firstStroke - 2, 0);
        const int to = std::min(lastStroke + 3, count - 1);
        for (int i = from; i <= to; ++i)
            m_polyline[i] =
                QPoint(points[static_cast<std::size_t>(i)].x, points[static_cast<std::size_t>(i)].y);
        painter.setClipRect(QRect(first, 0, end - first, m_height));
        painter.drawPolyline(m_polyline.constData() + from, to - from + 1);
    }
}

void CTraceLayer::DrawAll(const std::vector<TracePoint>& points, int count)
{
    m_nLastStroked = m_width;
    m_nLastScrolled = -1;
    if (m_image.isNull())
        return;
    m_image.fill(Qt::black);
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        m_polyline[i] = QPoint(points[static_cast<std::size_t>(i)].x, points[static_cast<std::size_t>(i)].y);
    QPainter painter(&m_image);
    painter.setPen(m_pen);
    painter.drawPolyline(m_polyline.constData(), count);
}

void CTraceLayer::Remember(const std::vector<TracePoint>& points, int count)
{
    if (m_drawn.size() < static_cast<std::size_t>(count))
        m_drawn.resize(static_cast<std::size_t>(count));
    std::copy(points.begin(), points.begin() + count, m_drawn.begin());
    m_drawnCount = count;
    m_bValid = !m_image.isNull();
    // A line's pixels lie between the rows of its ends, give or take the row a point just below the
    // picture (the row of −32767) is rounded into.
    int top = m_height;
    int bottom = -1;
    for (int i = 0; i < count; ++i)
    {
        top = std::min(top, points[static_cast<std::size_t>(i)].y - 1);
        bottom = std::max(bottom, points[static_cast<std::size_t>(i)].y + 1);
    }
    m_top = std::max(top, 0);
    m_bottom = std::min(bottom, m_height - 1);
}

} // namespace tesmira::display
