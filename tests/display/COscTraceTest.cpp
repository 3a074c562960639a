/*
 * Checks how the trace turns blocks of samples into points, two per column, without any drawing.
 * Reset fixes how many samples the width stands for and lays the points flat; each Build then
 * moves older rows left and writes the new columns at the right end. The expected values follow
 * from whole-number division by the scale, so a change in rounding shows up as a shifted row or
 * column.
 */
#include "display/COscTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tesmira::display
{
namespace
{

// One view height with the scale (sample units per row) and zero row it must give, and one sample
// value with its row. For height 100 the scale is 65535 / 100 = 655; 16384 / 655 = 25 rows, so
// that value lies at 50 − 25 = 25. Rows count downwards, so negative values get the larger
// numbers. In these cases the zero row is the height less 32767 / scale, as in 70000 − 32767 =
// 37233.
struct RowCase
{
    int height;
    int scale;
    int zeroRow;
    int value;
    int row;
};

class TraceRowTest : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(TraceRowTest, MapsValueToRow)
{
    const RowCase& c = GetParam();
    const COscTrace trace(400, c.height);
    EXPECT_EQ(trace.Scale(), c.scale);
    EXPECT_EQ(trace.ZeroRow(), c.zeroRow);
    EXPECT_EQ(trace.RowOf(c.value), c.row);
}

INSTANTIATE_TEST_SUITE_P(Rows, TraceRowTest,
                         ::testing::Values(RowCase{100, 655, 50, 32767, 0}, RowCase{100, 655, 50, 0, 50},
                                           RowCase{100, 655, 50, -32767, 100},
                                           RowCase{100, 655, 50, 16384, 25},
                                           RowCase{100, 655, 50, -16384, 75}, RowCase{178, 368, 89, 32767, 0},
                                           RowCase{178, 368, 89, -32767, 178},
                                           // Heights that would make the scale 0 keep one row per value.
                                           RowCase{0, 65535, 0, 0, 0},
                                           RowCase{70000, 1, 37233, 32767, 4466}));

TEST(TraceTest, ResetPutsTwoPointsPerColumnOnTheZeroRow)
{
    // The points come into being with Reset; a new trace has none.
    COscTrace trace(4, 100);
    EXPECT_EQ(trace.PointCount(), 0);
    trace.Reset(1000);
    EXPECT_EQ(trace.PointCount(), 8);
    EXPECT_EQ(trace.SamplesPerScreen(), 1000);
    const std::vector<TracePoint> expected{{0, 50}, {0, 50}, {1, 50}, {1, 50},
                                           {2, 50}, {2, 50}, {3, 50}, {3, 50}};
    EXPECT_EQ(trace.Points(), expected);
}

TEST(TraceTest, BlockOf512ScrollsA400ColumnSpanOf69632ByThreeColumns)
{
    // 512 × 400 / 69632 is 2.94, which is rounded to 3 columns.
    EXPECT_EQ(COscTrace::NewColumns(400, 69632, 512), 3);
    COscTrace trace(400, 100);
    trace.Reset(69632);
    std::vector<std::int16_t> high(512, 16384);
    trace.Build(high.data(), 512);
    // A reference, so the checks after the second Build see the new points.
    const auto& p = trace.Points();
    // The second point of column 396, the last one before the three new columns.
    EXPECT_EQ(p[793], (TracePoint{396, 50}));
    for (int i = 794; i < 800; ++i)
        EXPECT_EQ(p[i], (TracePoint{397 + (i - 794) / 2, 25})) << i;

    std::vector<std::int16_t> low(512, -16384);
    trace.Build(low.data(), 512);
    // The previous columns moved 6 points left; their x values stayed.
    for (int i = 788; i < 794; ++i)
        EXPECT_EQ(p[i], (TracePoint{394 + (i - 788) / 2, 25})) << i;
    for (int i = 794; i < 800; ++i)
        EXPECT_EQ(p[i], (TracePoint{397 + (i - 794) / 2, 75})) << i;
    // Two blocks fill columns 394 to 399; column 393, left of them, is still flat.
    EXPECT_EQ(p[787].y, 50);
}

TEST(TraceTest, MoreThanASpanDrawsOnlyTheFirstSpanOverTheWholeWidth)
{
    COscTrace trace(10, 100);
    trace.Reset(20);
    // Everything after the first 20 samples stays at full scale, which would show as row 0. The
    // ramp written below peaks at 27000, row 9, so row 0 can come only from a sample beyond the
    // span.
    std::vector<std::int16_t> samples(50, 32767);
    for (int j = 0; j < 20; ++j)
        samples[j] = static_cast<std::int16_t>((j - 10) * 3000);
    trace.Build(samples.data(), 50);

    const auto& p = trace.Points();
    // Column 1 holds samples 0 to 2; column c (2..9) holds samples 2c − 1 and 2c.
    EXPECT_EQ(p[0], (TracePoint{1, trace.RowOf(samples[2])}));
    // On this rising ramp sample 2 is the highest in the column and sample 0 the lowest; the
    // higher one comes first.
    EXPECT_EQ(p[1], (TracePoint{1, trace.RowOf(samples[0])}));
    for (int c = 2; c <= 9; ++c)
    {
        EXPECT_EQ(p[2 * c - 2], (TracePoint{c, trace.RowOf(samples[2 * c])})) << c;
        EXPECT_EQ(p[2 * c - 1], (TracePoint{c, trace.RowOf(samples[2 * c - 1])})) << c;
    }
    // The last column is not reached and keeps its old points.
    EXPECT_EQ(p[18], (TracePoint{9, 50}));
    // Column 9 took samples 17 and 18; sample 19 would begin column 10, outside the view, so this
    // pair is not written.
    EXPECT_EQ(p[19], (TracePoint{9, 50}));
    for (const TracePoint& point : p)
        EXPECT_NE(point.y, 0) << "a sample after the first span was drawn";
}

TEST(TraceTest, ASampleSpanningSeveralColumnsRepeatsInEach)
{
    COscTrace trace(10, 100);
    trace.Reset(5);
    std::vector<std::int16_t> samples{0, 32767, -32767, 16384, -16384};
    trace.Build(samples.data(), 5);
    // Five samples over ten columns give each sample two columns, thus four points. The first has
    // only two, because drawing starts at column 1, and the last two points are left out of the
    // list.
    const std::vector<int> expectedRows{50,  50, 0,  0,  0,  0,  100, 100, 100,
                                        100, 25, 25, 25, 25, 75, 75,  75,  75};
    for (std::size_t i = 0; i < expectedRows.size(); ++i)
        EXPECT_EQ(trace.Points()[i].y, expectedRows[i]) << i;
}

TEST(TraceTest, CountZeroChangesNoPoint)
{
    COscTrace trace(400, 100);
    trace.Reset(69632);
    std::vector<std::int16_t> block(512, 20000);
    trace.Build(block.data(), 512);
    // A copy, since Points gives access to the live points and would otherwise be compared with
    // itself.
    const std::vector<TracePoint> before = trace.Points();
    trace.Build(block.data(), 0);
    EXPECT_EQ(trace.Points(), before);
}

// −32768 has no positive counterpart in 16 bits and is clipped to −32767. The whole block is
// rewritten, not just the samples whose columns are drawn.
TEST(TraceTest, MinusOneFullScaleIsDrawnAndWrittenBackAsClipLevel)
{
    COscTrace trace(400, 100);
    trace.Reset(69632);
    std::vector<std::int16_t> block(512, -32768);
    trace.Build(block.data(), 512);
    EXPECT_EQ(trace.Points()[799].y, 100);
    for (std::int16_t sample : block)
        ASSERT_EQ(sample, -32767);
}

TEST(TraceTest, WideViewWithALongSpanKeepsNewColumnsAtTheRightEnd)
{
    // (S − n) × W exceeds the 32-bit range here.
    COscTrace trace(1200, 178);
    // (2048000 − 4096) × 1200 is 2452684800, above the signed limit of 2147483647. The block
    // covers 2.4 columns, rounded to 2: columns 1198 and 1199 are new and 1197 stays flat.
    trace.Reset(2048000);
    std::vector<std::int16_t> block(4096, 1000);
    trace.Build(block.data(), 4096);
    const auto& p = trace.Points();
    EXPECT_EQ(p[2396], (TracePoint{1198, trace.RowOf(1000)}));
    EXPECT_EQ(p[2399], (TracePoint{1199, trace.RowOf(1000)}));
    EXPECT_EQ(p[2395], (TracePoint{1197, trace.ZeroRow()}));
}

TEST(TraceTest, BuildBeforeAnyResetOrWithAFlatSpanDoesNothing)
{
    COscTrace trace(10, 100);
    std::vector<std::int16_t> block(8, 1000);
    trace.Build(block.data(), 8);
    EXPECT_EQ(trace.PointCount(), 0);
    // A span of 0 samples gives nothing to divide the width by, so Build has to leave the points
    // alone.
    trace.Reset(0);
    const std::vector<TracePoint> flat = trace.Points();
    trace.Build(block.data(), 8);
    EXPECT_EQ(trace.Points(), flat);
}

TEST(TraceTest, FlattenKeepsColumns)
{
    COscTrace trace(400, 100);
    trace.Reset(69632);
    std::vector<std::int16_t> block(512, 30000);
    trace.Build(block.data(), 512);
    trace.Flatten();
    // Points 2c and 2c + 1 belong to column c; only their rows go back to 50.
    for (int i = 0; i < trace.PointCount(); ++i)
        ASSERT_EQ(trace.Points()[i], (TracePoint{i / 2, 50}));
}

} // namespace
} // namespace tesmira::display
