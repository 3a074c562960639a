#pragma once
// The trace alone, in its colour on black, kept from one block to the next. A block scrolls the trace
// by a few columns; the layer moves its picture by those columns and strokes again only the columns
// whose strokes changed (the new ones at the right, the one that lost its left neighbour at the left).
// The result is the picture a full stroke of the whole polyline gives, pixel for pixel: a stroke that
// moved keeps its pixels, and every column with a stroke that did not simply move is cleared and
// stroked again from the points, clipped to that column.
//
// Use: layer.Draw(points, count, scrolledColumns) after each change of the points; Invalidate() when
// the points changed in any other way (a reset, a flattening) so the next Draw strokes everything.

#include "display/COscTrace.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPolygon>

#include <utility>
#include <vector>

namespace tesmira::display
{

class CTraceLayer
{
public:
    CTraceLayer(int width, int height, const QColor& colour);

    // Brings the picture up to the polyline of the first `count` points, which are the points of the
    // last Draw scrolled left by `scrolledColumns` (a hint: any point that is not where that scroll
    // puts it has its columns stroked again).
    void Draw(const std::vector<TracePoint>& points, int count, int scrolledColumns);
    // The next Draw strokes the whole polyline.
    void Invalidate() { m_bValid = false; }

    // Black, with the trace's pixels in the trace colour.
    const QImage& Image() const { return m_image; }
    // The rows the trace's pixels may cover (first, last), clipped to the picture; first > last when
    // there is no trace.
    int TopRow() const { return m_top; }
    int BottomRow() const { return m_bottom; }
    // How many columns the last Draw stroked again (the width for a full stroke).
    int LastStrokedColumns() const { return m_nLastStroked; }
    // The columns the last Draw moved the picture by; −1 when it stroked everything.
    int LastScrolledColumns() const { return m_nLastScrolled; }
    // The runs of columns (first, end) the last Draw stroked again after its move; all others hold
    // the pixels of the column LastScrolledColumns() to their right.
    const std::vector<std::pair<int, int>>& StrokedRuns() const { return m_runs; }

private:
    void DrawAll(const std::vector<TracePoint>& points, int count);
    // Marks the columns the stroke from point a to point b touches, moved by `shift` columns.
    void MarkStroke(const TracePoint& a, const TracePoint& b, int shift);
    void ScrollLeft(int columns);
    // Clears the dirty columns and strokes the points again within them.
    void StrokeDirtyColumns(const std::vector<TracePoint>& points, int count);
    void Remember(const std::vector<TracePoint>& points, int count);

    int m_width;
    int m_height;
    QImage m_image;
    QPen m_pen;
    QPolygon m_polyline;             // the points as drawn, made once
    std::vector<TracePoint> m_drawn; // the points of the picture
    int m_drawnCount = 0;
    std::vector<char> m_dirty;               // per column: stroke again
    std::vector<std::pair<int, int>> m_runs; // runs of dirty columns (first, end)
    bool m_bValid = false;
    int m_top = 0;
    int m_bottom = -1;
    int m_nLastStroked = 0;
    int m_nLastScrolled = -1;
};

} // namespace tesmira::display
