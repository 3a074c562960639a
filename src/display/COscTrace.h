#pragma once
// The arithmetic of the oscilloscope trace, apart from any drawing: the point array of a view of
// W × Hgt pixels, two points per pixel column (the top and the bottom of that column's stroke),
// scrolled left as samples arrive. All row and column arithmetic is integer, as the picture must
// be the same pixel for pixel wherever it is drawn.

#include <cstdint>
#include <vector>

namespace tesmira::display
{

struct TracePoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    [[nodiscard]] bool operator==(const TracePoint&) const = default;
};

class COscTrace
{
public:
    COscTrace(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The scale q = 65535 div Hgt (at least 1, so that any height has rows).
    int Scale() const { return m_scale; }
    // The row of the sample value 0: Hgt − 32767 div q.
    int ZeroRow() const { return m_zeroRow; }
    // The row of a sample value: Hgt − ((v + 32767) div q); 32767 is row 0 for 100 rows and more.
    int RowOf(int value) const { return m_height - (value + 32767) / m_scale; }

    // Sets the samples that span the whole width and flattens the trace onto the zero row.
    void Reset(int samplesPerScreen);
    // Scrolls `count` samples in at the right (at most the samples per screen; the first ones are
    // taken). A sample of −32768 is drawn as −32767 and written back into `samples` as such.
    // Does nothing before the first Reset with a positive span.
    void Build(std::int16_t* samples, int count);
    // Puts every point on the zero row; the columns stay.
    void Flatten();

    // All 2W points; the first PointCount() of them are drawn.
    const std::vector<TracePoint>& Points() const { return m_points; }
    int PointCount() const { return m_pointCount; }
    int SamplesPerScreen() const { return m_samplesPerScreen; }

    // The number of pixel columns `count` samples scroll the trace by, for a span of
    // `samplesPerScreen` samples over `width` columns (count at most the span).
    static int NewColumns(int width, int samplesPerScreen, int count);

private:
    int m_width;
    int m_height;
    int m_scale;
    int m_zeroRow;
    int m_pointCount = 0;
    int m_samplesPerScreen = 0;
    std::vector<TracePoint> m_points;
};

} // namespace tesmira::display
