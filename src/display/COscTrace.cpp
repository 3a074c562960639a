#include "COscTrace.h"

#include <algorithm>
#include <cassert>

namespace tesmira::display
{
namespace
{
constexpr int kClipLevel = 32767;
// Start values of the running column range; any sample replaces them.
constexpr int kNoMinimum = 100000;
constexpr int kNoMaximum = -100000;
} // namespace

COscTrace::COscTrace(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      // A height of 0 or above 65535 would make the scale 0; one row per value step is the least.
      m_scale(std::max(1, 65535 / std::max(m_height, 1))), m_zeroRow(m_height - kClipLevel / m_scale),
      m_points(static_cast<std::size_t>(2 * m_width))
{
}

void COscTrace::Reset(int samplesPerScreen)
{
    std::fill(m_points.begin(), m_points.end(), TracePoint{});
    for (int i = 0; i < 2 * m_width; ++i)
        m_points[static_cast<std::size_t>(i)] = TracePoint{i / 2, m_zeroRow};
    m_pointCount = 2 * m_width;
    m_samplesPerScreen = samplesPerScreen;
}

void COscTrace::Flatten()
{
    for (int i = 0; i < m_pointCount; ++i)
        m_points[static_cast<std::size_t>(i)].y = m_zeroRow;
}

int COscTrace::NewColumns(int width, int samplesPerScreen, int count)
{
    if (count >= samplesPerScreen)
        return width;
    return static_cast<int>(static_cast<double>(width) * count / samplesPerScreen + 0.5);
}

void COscTrace::Build(std::int16_t* samples, int count)
{
    const int span = m_samplesPerScreen;
    // Without a span there is no pixel size of a sample (the division by it would be undefined).
    if (span <= 0 || m_width <= 0 || samples == nullptr || count < 0)
        return;
    const int n = std::min(count, span);
    const int w = m_width;
    const double pixelsPerSample = static_cast<double>(w) / span;
    const int k = NewColumns(w, span, n);
    assert(k >= 0 && k <= w); // n <= span: never more new columns than the view has

    // Scroll the kept columns left by k; the x values stay where they are.
    for (int i = 0; i < 2 * w - 2 * k; ++i)
        m_points[static_cast<std::size_t>(i)].y = m_points[static_cast<std::size_t>(i + 2 * k)].y;

    // The fraction of the width the old samples keep, less half a column. The product is taken in
    // 64 bits: long spans on wide views exceed the 32-bit range.
    double xf = static_cast<double>(static_cast<std::int64_t>(span - n) * w) / span - 0.5;
    int x = static_cast<int>(xf);
    int index = 2 * w - 2 * k;
    int minimum = kNoMinimum;
    int maximum = kNoMaximum;
    const int end = 2 * w;

    for (int j = 0; j < n; ++j)
    {
        if (samples[j] < -kClipLevel)
            samples[j] = -kClipLevel;
        const int v = samples[j];
        if (v <= minimum)
            minimum = v;
        if (v >= maximum)
            maximum = v;
        xf += pixelsPerSample;
        while (xf - x >= 1)
        {
            ++x;
            if (index < end)
                m_points[static_cast<std::size_t>(index++)] = TracePoint{x, RowOf(maximum)};
            if (index < end)
                m_points[static_cast<std::size_t>(index++)] = TracePoint{x, RowOf(minimum)};
            if (xf - x < 1)
            {
                minimum = kNoMinimum;
                maximum = kNoMaximum;
            }
        }
    }
}

} // namespace tesmira::display
