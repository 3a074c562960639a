// The kept, scrolled trace against a full stroke of the same points: after every block the picture
// must be the one a fresh stroke of the whole polyline gives, pixel for pixel, and the view's back
// buffer the one the view drew when it drew everything for every block.

#include "display/COSCView.h"
#include "display/CTraceLayer.h"

#include "GuiApplication.h"
#include "settings/DialogControls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tesmira::display
{
namespace
{

// Deterministic sound of a few kinds, block by block.
enum class Sound
{
    Speech,    // syllables: tone bursts of changing pitch and loudness with pauses
    FullScale, // noise over the whole range, −32768 included
    Steps,     // long flat stretches with jumps between the extremes
    Hush,      // faint noise a little around 0
};

class SoundMaker
{
public:
    explicit SoundMaker(Sound sound) : m_sound(sound) {}

    std::vector<std::int16_t> Block(int count)
    {
        std::vector<std::int16_t> block(static_cast<std::size_t>(count));
        for (auto& sample : block)
            sample = Next();
        return block;
    }

    // 0 .. limit−1
    int Below(int limit) { return static_cast<int>(Random() % static_cast<std::uint32_t>(limit)); }

private:
    std::uint32_t Random()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

    std::int16_t Next()
    {
        ++m_n;
        switch (m_sound)
        {
        case Sound::Speech:
        {
            const int syllable = m_n / 2400;
            if (syllable % 3 == 2)
                return static_cast<std::int16_t>(Below(200) - 100);
            const double loud = 4000.0 + (syllable * 7919 % 24000);
            const double pitch = 0.02 + (syllable % 5) * 0.013;
            return static_cast<std::int16_t>(loud * std::sin(pitch * m_n) *
                                             std::sin(3.14159 * (m_n % 2400) / 2400.0));
        }
        case Sound::FullScale:
            return static_cast<std::int16_t>(static_cast<int>(Random() % 65536u) - 32768);
        case Sound::Steps:
        {
            const int step = m_n / 1500;
            static constexpr std::int16_t kLevels[] = {0, 32767, -32768, 0, 12000, -12000, 32767, 32767};
            return kLevels[step % 8];
        }
        case Sound::Hush:
            return static_cast<std::int16_t>(Below(400) - 200);
        }
        return 0;
    }

    Sound m_sound;
    std::uint32_t m_state = 12345;
    int m_n = 0;
};

QImage FullStroke(const COscTrace& trace)
{
    QImage image(trace.Width(), trace.Height(), QImage::Format_RGB32);
    image.fill(Qt::black);
    std::vector<QPoint> points;
    for (int i = 0; i < trace.PointCount(); ++i)
        points.emplace_back(trace.Points()[static_cast<std::size_t>(i)].x,
                            trace.Points()[static_cast<std::size_t>(i)].y);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 255, 0), 0, Qt::SolidLine));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    return image;
}

// The first pixel where two pictures differ, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first at column " + std::to_string(x) + ", row " + std::to_string(y);
    return "none";
}

struct LayerCase
{
    const char* name;
    int width;
    int height;
    int samplesPerScreen;
    int blockSize; // samples per block; each block's count varies around it
    Sound sound;
};

class TraceLayerTest : public ::testing::TestWithParam<LayerCase>
{
protected:
    QApplication& m_application = test::GuiApplication();
};

TEST_P(TraceLayerTest, ScrolledPictureIsAFullStrokeAfterEveryBlock)
{
    const LayerCase& c = GetParam();
    COscTrace trace(c.width, c.height);
    CTraceLayer layer(c.width, c.height, QColor(0, 255, 0));
    trace.Reset(c.samplesPerScreen);
    SoundMaker sound(c.sound);
    int partial = 0;
    for (int block = 0; block < 300; ++block)
    {
        // Mostly whole blocks; now and then an empty one, a short one or more than a screen.
        int count = c.blockSize;
        switch (sound.Below(12))
        {
        case 0:
            count = 0;
            break;
        case 1:
            count = sound.Below(c.blockSize) + 1;
            break;
        case 2:
            count = 2 * c.blockSize + sound.Below(c.blockSize);
            break;
        case 3:
            count = c.samplesPerScreen + 1;
            break;
        default:
            break;
        }
        std::vector<std::int16_t> samples = sound.Block(count);
        const int span = trace.SamplesPerScreen();
        trace.Build(samples.data(), count);
        layer.Draw(trace.Points(), trace.PointCount(),
                   COscTrace::NewColumns(c.width, span, std::min(count, span)));
        const QImage expected = FullStroke(trace);
        ASSERT_EQ(layer.Image(), expected) << "block " << block << " of " << count
                                           << " samples: " << FirstDifference(layer.Image(), expected);
        partial += layer.LastStrokedColumns() < c.width / 4 ? 1 : 0;
        // The trace's rows bound its pixels.
        for (int y = 0; y < c.height; ++y)
        {
            if (y >= layer.TopRow() && y <= layer.BottomRow())
                continue;
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(layer.Image().pixel(x, y), qRgb(0, 0, 0))
                    << "row " << y << " outside the trace's rows";
        }
    }
    // A whole block scrolls by a few columns: most blocks stroke only those again.
    if (c.width >= 100)
    {
        EXPECT_GT(partial, 150);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceLayerTest,
    ::testing::Values(LayerCase{"speech", 400, 100, 69632, 1024, Sound::Speech},
                      LayerCase{"full_scale", 400, 100, 69632, 1024, Sound::FullScale},
                      LayerCase{"steps", 400, 100, 69632, 1024, Sound::Steps},
                      // 476 columns over 136 blocks: a block is 3.5 columns, where the trace's columns and
                      // its points' x values part by one at the right end.
                      LayerCase{"half_column_blocks", 476, 178, 139264, 1024, Sound::FullScale},
                      LayerCase{"half_column_speech", 476, 178, 139264, 1024, Sound::Speech},
                      // More columns than samples in a block: each sample spans several columns.
                      LayerCase{"wide_short_span", 600, 120, 3000, 256, Sound::FullScale},
                      // Few rows: the row of −32767 lies just below the picture.
                      LayerCase{"few_rows", 300, 9, 40000, 512, Sound::Steps},
                      // A screen shorter than a step: the whole trace on that row at times.
                      LayerCase{"few_rows_one_level", 37, 9, 1000, 100, Sound::Steps}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(TraceLayerInvalidateTest, InvalidateStrokesEverythingAgain)
{
    test::GuiApplication();
    COscTrace trace(200, 60);
    CTraceLayer layer(200, 60, QColor(0, 255, 0));
    trace.Reset(20000);
    SoundMaker sound(Sound::FullScale);
    std::vector<std::int16_t> samples = sound.Block(1000);
    trace.Build(samples.data(), 1000);
    layer.Draw(trace.Points(), trace.PointCount(), COscTrace::NewColumns(200, 20000, 1000));
    // The points change without a scroll: a flattening. Told so, the layer shows the flat trace.
    trace.Flatten();
    layer.Invalidate();
    layer.Draw(trace.Points(), trace.PointCount(), 0);
    EXPECT_EQ(layer.Image(), FullStroke(trace));
    EXPECT_EQ(layer.LastStrokedColumns(), 200);
    // Even with a wrong scroll hint, points that moved otherwise are found and stroked again.
    trace.Reset(20000);
    samples = sound.Block(1000);
    trace.Build(samples.data(), 1000);
    layer.Draw(trace.Points(), trace.PointCount(), 3);
    EXPECT_EQ(layer.Image(), FullStroke(trace)) << FirstDifference(layer.Image(), FullStroke(trace));
}

// The view's back buffer against the picture the view drew when it drew everything for each block:
// black, three grid lines, the status on its black box, the polyline over them, and the status's
// letters with their ring over the polyline.
class ViewPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(520, 240);
        auto* frame = new QFrame(&m_window);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(1);
        frame->setGeometry(10, 10, 478, 180);
        settings::SetDlgCtrlId(frame, 1002);
        ASSERT_TRUE(m_view.Create(&m_window, 1002));
        m_window.show();
    }

    QImage Expected(const QString& status, bool withTrace) const
    {
        const QImage& shown = m_view.BackBuffer();
        const int w = shown.width();
        const int h = shown.height();
        QImage image(shown.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setPen(QPen(QColor(0, 128, 0), 0, Qt::SolidLine));
        for (const int row : {h / 2, h / 4, (3 * h) / 4})
            painter.drawLine(0, row, w, row);
        if (!status.isEmpty())
        {
            painter.setFont(m_view.StatusFont());
            const QFontMetrics metrics(m_view.StatusFont());
            const int top = h / 2 - 24;
            // 180 pixels in, or further left as far as it takes to fit (4 pixels from the edge).
            const int width = metrics.horizontalAdvance(status);
            const int left = std::max(4, std::min(180, w - 4 - width));
            painter.fillRect(QRect(left, top, width, metrics.height()), Qt::black);
            painter.setPen(QColor(0x8a, 0x8a, 0x8a));
            painter.drawText(QPoint(left, top + metrics.ascent()), status);
        }
        const QImage background = image.copy();
        if (withTrace)
        {
            const COscTrace& trace = *m_view.Trace();
            std::vector<QPoint> points;
            for (int i = 0; i < trace.PointCount(); ++i)
                points.emplace_back(trace.Points()[static_cast<std::size_t>(i)].x,
                                    trace.Points()[static_cast<std::size_t>(i)].y);
            painter.setPen(QPen(QColor(0, 255, 0), 0, Qt::SolidLine));
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        }
        painter.end();
        // The status's letters and their ring stay on top of the trace.
        const QImage& mask = m_view.StatusMask();
        for (int y = 0; y < h && mask.size() == image.size(); ++y)
            for (int x = 0; x < w; ++x)
                if ((mask.pixel(x, y) & 0xffffffu) != 0)
                    image.setPixel(x, y, background.pixel(x, y));
        return image;
    }

    // Feeds `blocks` blocks with `status`; after each, the back buffer must be the full picture and
    // every pixel that changed must lie in the rows the view asked to paint.
    void Feed(SoundMaker& sound, int blocks, const QString& status)
    {
        for (int block = 0; block < blocks; ++block)
        {
            const QImage before = m_view.BackBuffer().copy();
            std::vector<std::int16_t> samples = sound.Block(1024);
            m_view.Update(samples.data(), 1024, status);
            const QImage expected = Expected(status, true);
            ASSERT_EQ(m_view.BackBuffer(), expected)
                << "block " << block << ": " << FirstDifference(m_view.BackBuffer(), expected);
            const QRect painted = m_view.PresentedRect();
            for (int y = 0; y < before.height(); ++y)
            {
                for (int x = 0; x < before.width(); ++x)
                {
                    const bool changed = before.pixel(x, y) != m_view.BackBuffer().pixel(x, y);
                    ASSERT_TRUE(!changed || painted.contains(x, y))
                        << "block " << block << ": changed pixel " << x << ", " << y
                        << " outside the painted rows";
                }
            }
        }
    }

    QApplication& m_application = test::GuiApplication();
    QWidget m_window;
    COSCView m_view;
};

TEST_F(ViewPictureTest, BlocksStatusChangesAndReadyGiveTheFullPicture)
{
    SoundMaker speech(Sound::Speech);
    SoundMaker noise(Sound::FullScale);
    // 476 columns, display time 136: the recording's own proportions.
    m_view.Update(nullptr, 0, QStringLiteral("Ready"));
    EXPECT_EQ(m_view.BackBuffer(), Expected(QStringLiteral("Ready"), false));
    m_view.Reset(2048 * 136 / 2);
    Feed(speech, 120, QStringLiteral("Recording"));
    Feed(noise, 40, QStringLiteral("Recording"));
    // A new status mid-way.
    Feed(speech, 40, QStringLiteral("Replaying"));
    // Back to Ready: the status alone, the trace flattened; then a new recording from a reset.
    m_view.Update(nullptr, 0, QStringLiteral("Ready"));
    EXPECT_EQ(m_view.BackBuffer(), Expected(QStringLiteral("Ready"), false));
    m_view.Reset(2048 * 136 / 2);
    Feed(noise, 30, QStringLiteral("Recording"));
    // A reset while the trace runs, without Ready between.
    m_view.Reset(2048 * 20 / 2);
    Feed(speech, 30, QStringLiteral("Recording"));
    // A screen of faint sound: only the few rows the trace reaches are painted.
    SoundMaker hush(Sound::Hush);
    m_view.Reset(2048 * 4 / 2);
    Feed(hush, 8, QStringLiteral("Recording"));
    EXPECT_GT(m_view.PresentedRect().height(), 0);
    EXPECT_LT(m_view.PresentedRect().height(), m_view.BackBuffer().height() / 8);
}

TEST_F(ViewPictureTest, HiddenViewKeepsDrawingAndShowsTheWholePictureAgain)
{
    SoundMaker speech(Sound::Speech);
    m_view.Update(nullptr, 0, QStringLiteral("Ready"));
    m_view.Reset(2048 * 136 / 2);
    Feed(speech, 10, QStringLiteral("Recording"));
    m_view.hide();
    Feed(speech, 10, QStringLiteral("Recording"));
    m_view.show();
    m_view.PaintFromParent();
    EXPECT_EQ(m_view.grab().toImage().convertToFormat(QImage::Format_RGB32), m_view.BackBuffer());
}

} // namespace
} // namespace tesmira::display
