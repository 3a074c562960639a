/*
 * Drives the view with sample blocks and status texts and reads the result back from its back
 * buffer, pixel by pixel, along with its trace points and its count of presents. The fixture puts
 * the view inside a framed control of known size, so the expected rows and columns are fixed
 * numbers. Tests that need a trace call Reset with the samples per screen before Update. An Update
 * with a null pointer and no samples is expected to flatten the trace and leave the present count
 * alone.
 */
#include "display/COSCView.h"

#include "GuiApplication.h"
#include "settings/DialogControls.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tesmira::display
{
namespace
{

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGrid = qRgb(0, 128, 0);
const QRgb kTrace = qRgb(0, 255, 0);
const QRgb kText = qRgb(80, 80, 80);

// A window with a sunken frame whose inside is 400 × 100 pixels, the control the view takes over.
class ViewTest : public ::testing::Test
{
protected:
    // The control needs its id before Create can look it up. The frame measures 402 × 102, and its
    // one-pixel border on each side leaves 400 × 100. This is SetUp and not a constructor because
    // ASSERT needs a function it can return from; after a failure the test body is skipped.
    void SetUp() override
    {
        m_window.resize(440, 140);
        auto* frame = new QFrame(&m_window);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(1);
        frame->setGeometry(10, 10, 402, 102);
        settings::SetDlgCtrlId(frame, 1002);
        m_frame = frame;
        ASSERT_TRUE(m_view.Create(&m_window, 1002));
        m_view.show();
        m_window.show();
    }

    int Count(QRgb colour) const
    {
        const QImage& image = m_view.BackBuffer();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == colour ? 1 : 0;
        return count;
    }

    // Pixels of the text colour inside the status text's box.
    int TextPixels() const
    {
        const QImage& image = m_view.BackBuffer();
        int count = 0;
        // Rows 26 to 73 lie between the outer grid rows 25 and 75. Only exact matches count, so
        // edge pixels blended by smoothing are left out and the tests ask for a minimum, not an
        // exact number.
        for (int y = 26; y < 74; ++y)
            for (int x = 180; x < image.width(); ++x)
                count += image.pixel(x, y) == kText ? 1 : 0;
        return count;
    }

    // Declared first because a QWidget may only be constructed once the application object exists,
    // and members are initialised in this order.
    QApplication& m_application = test::GuiApplication();
    QWidget m_window;
    QFrame* m_frame = nullptr;
    // Declared after the window so that it is destroyed first and leaves its parent frame. In the
    // other order the window would delete its children, this member among them.
    COSCView m_view;
};

TEST_F(ViewTest, TakesOverTheInsideOfTheControl)
{
    EXPECT_EQ(m_view.ClientRect(), QRect(0, 0, 400, 100));
    EXPECT_EQ(m_view.BackBuffer().size(), QSize(400, 100));
    EXPECT_EQ(m_view.parentWidget(), m_frame);
    EXPECT_EQ(m_view.geometry(), m_frame->contentsRect());
    ASSERT_NE(m_view.Trace(), nullptr);
    // Two points for each of the 400 columns.
    EXPECT_EQ(m_view.Trace()->Points().size(), 800u);
}

TEST_F(ViewTest, MissingControlFailsCreate)
{
    COSCView other;
    EXPECT_FALSE(other.Create(&m_window, 4711));
}

TEST_F(ViewTest, ReadyWithoutSamplesShowsGridAndStatusAndFlattensWithoutPresenting)
{
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, 32767);
    m_view.Update(block.data(), 512, QStringLiteral("Recording"));
    // The loud block leaves a trace that the next Update has to flatten, and sets the present
    // count that must then stay at 1.
    ASSERT_EQ(m_view.PresentCount(), 1);

    m_view.Update(nullptr, 0, QStringLiteral("Ready"));
    EXPECT_EQ(m_view.PresentCount(), 1);
    const QImage& image = m_view.BackBuffer();
    // The grid rows sit at the quarters of the 100-pixel height.
    for (int row : {25, 50, 75})
    {
        EXPECT_EQ(image.pixel(10, row), kGrid) << row;
        EXPECT_EQ(image.pixel(399, row), kGrid) << row;
    }
    EXPECT_EQ(image.pixel(10, 10), kBlack);
    EXPECT_EQ(image.pixel(10, 49), kBlack);
    // The text's box hides the grid just right of its left edge.
    EXPECT_NE(image.pixel(181, 50), kGrid);
    EXPECT_GT(TextPixels(), 50);
    EXPECT_EQ(Count(kTrace), 0);
    for (const TracePoint& point : m_view.Trace()->Points())
        ASSERT_EQ(point.y, 50);
}

TEST_F(ViewTest, SamplesDrawTheTraceOverGridAndStatusAndPresent)
{
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, 32767);
    m_view.Update(block.data(), 512, QStringLiteral("Recording"));
    const QImage& image = m_view.BackBuffer();
    EXPECT_EQ(image.pixel(10, 50), kTrace) << "the flat part lies on the zero row";
    // 512 of 69632 samples on 400 columns fill about 2.9, so the block takes the last three, 397
    // to 399. Column 397 is the first to show it, and the columns before it are still flat.
    EXPECT_EQ(image.pixel(397, 0), kTrace) << "full scale reaches the top row";
    EXPECT_EQ(image.pixel(10, 25), kGrid);
    EXPECT_GT(TextPixels(), 50);
    EXPECT_EQ(m_view.PresentCount(), 1);

    // Count 0 keeps the picture's trace, redraws it and shows it.
    m_view.Update(block.data(), 0, QStringLiteral("Recording"));
    // The count is 0 here but the pointer is valid; with a null pointer the present count is
    // expected to stand still.
    EXPECT_EQ(m_view.PresentCount(), 2);
    EXPECT_EQ(m_view.BackBuffer().pixel(397, 0), kTrace);
}

TEST_F(ViewTest, EmptyStatusDrawsNoText)
{
    m_view.Update(nullptr, 0, QString());
    EXPECT_EQ(TextPixels(), 0);
    // The same pixel is hidden when a status text is shown, so an empty text must leave out its
    // box as well.
    EXPECT_EQ(m_view.BackBuffer().pixel(181, 50), kGrid);
}

TEST_F(ViewTest, MinusFullScaleIsClippedInTheCallersBuffer)
{
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, -32768);
    m_view.Update(block.data(), 512, QStringLiteral("Replaying"));
    // The first and last sample show that the whole block was rewritten in place; a caller that
    // needs the original values has to keep a copy.
    EXPECT_EQ(block.front(), -32767);
    EXPECT_EQ(block.back(), -32767);
    EXPECT_EQ(m_view.Trace()->Points()[799].y, 100);
}

TEST_F(ViewTest, GrabShowsTheBackBuffer)
{
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, 32767);
    m_view.Update(block.data(), 512, QStringLiteral("Recording"));
    m_view.PaintFromParent();
    // The format of a grabbed picture depends on the platform, and images of different formats do
    // not compare equal, so it is converted first.
    const QImage shown = m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, m_view.BackBuffer());
}

TEST(StatusFontTest, HeavyItalicWithACellOf48Pixels)
{
    // Fonts and their metrics need a running GUI application, so it is created before the font.
    test::GuiApplication();
    const QFont font = CBaseView::MakeStatusFont();
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.weight(), QFont::Black);
    const int cell = QFontMetrics(font).height();
    // The height comes from whichever installed font the system picks, so a range is accepted; the
    // printed line tells which one it was.
    EXPECT_LE(cell, 48);
    EXPECT_GE(cell, 44);
    std::printf("status font: %s, %d px em, cell %d px\n", qPrintable(QFontInfo(font).family()), font.pixelSize(),
                cell);
}

} // namespace
} // namespace tesmira::display
