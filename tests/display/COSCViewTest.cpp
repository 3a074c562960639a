/*
 * Drives the oscilloscope view through Update and checks the result in its back buffer, its trace
 * points and its count of presentations. The fixture puts the view into a frame of known size, so
 * pixel positions can be stated exactly. Tests that feed samples first call Reset with the number
 * of samples the full width stands for. Update then chooses by its arguments: samples extend the
 * trace, a count of 0 with a buffer redraws it, and a null buffer flattens it and shows grid and
 * status alone.
 */
#include "display/COSCView.h"

#include "GuiApplication.h"
#include "display/COscViewAccessible.h"
#include "settings/ColourContrast.h"
#include "settings/DialogControls.h"

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tesmira::display
{
namespace
{

// Pixels are compared with these colours exactly, so a letter's edge pixel blended with its
// background does not count as text.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGrid = qRgb(0, 128, 0);
const QRgb kTrace = qRgb(0, 255, 0);
const QRgb kText = qRgb(0x8a, 0x8a, 0x8a);

// A window with a sunken frame whose inside is 400 × 100 pixels, the control the view takes over.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(440, 140);
        auto* frame = new QFrame(&m_window);
        // The panel's line of one pixel on each side turns the outer 402 × 102 into 400 × 100
        // inside.
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(1);
        frame->setGeometry(10, 10, 402, 102);
        settings::SetDlgCtrlId(frame, 1002);
        m_frame = frame;
        // Create looks the control up by its number and takes its size, so the frame needs both
        // beforehand.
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
        // The 48 rows from 26 to 73 are centred in the view's 100, (100 − 48) / 2 = 26, and lie
        // between the grid rows 25 and 75.
        const QImage& image = m_view.BackBuffer();
        int count = 0;
        for (int y = 26; y < 74; ++y)
            for (int x = 180; x < image.width(); ++x)
                count += image.pixel(x, y) == kText ? 1 : 0;
        return count;
    }

    // Declared first because members are built in this order and no widget may exist before the
    // application.
    QApplication& m_application = test::GuiApplication();
    QWidget m_window;
    QFrame* m_frame = nullptr;
    // Declared after the window so that it is destroyed before it. The view becomes a child of the
    // frame, and a window destroyed first would try to delete this member.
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
    // A loud block comes first, so that there is a trace to flatten and a presentation to count.
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, 32767);
    m_view.Update(block.data(), 512, QStringLiteral("Recording"));
    ASSERT_EQ(m_view.PresentCount(), 1);

    m_view.Update(nullptr, 0, QStringLiteral("Ready"));
    // A null buffer updates the picture without presenting it, so the count stays at 1.
    EXPECT_EQ(m_view.PresentCount(), 1);
    const QImage& image = m_view.BackBuffer();
    for (int row : {25, 50, 75})
    {
        // Row 50 is also the trace's zero row: grid colour there shows that the flat trace is not
        // drawn.
        EXPECT_EQ(image.pixel(10, row), kGrid) << row;
        EXPECT_EQ(image.pixel(399, row), kGrid) << row;
    }
    EXPECT_EQ(image.pixel(10, 10), kBlack);
    EXPECT_EQ(image.pixel(10, 49), kBlack);
    // The text's box hides the grid just right of its left edge.
    EXPECT_NE(image.pixel(181, 50), kGrid);
    EXPECT_GT(TextPixels(), 50);
    EXPECT_EQ(Count(kTrace), 0);
    // The points are checked as well as the pixels, since an undrawn trace could still hold the
    // loud block and bring it back later.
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
    // The block fills the three rightmost columns, 397 to 399. With 655 sample units per row,
    // 32767 lies 50 rows above row 50, thus at row 0.
    EXPECT_EQ(image.pixel(397, 0), kTrace) << "full scale reaches the top row";
    EXPECT_EQ(image.pixel(10, 25), kGrid);
    EXPECT_GT(TextPixels(), 50);
    EXPECT_EQ(m_view.PresentCount(), 1);

    // Count 0 keeps the picture's trace, redraws it and shows it.
    m_view.Update(block.data(), 0, QStringLiteral("Recording"));
    // The count of 0 comes with a buffer this time; unlike the null buffer it presents again.
    EXPECT_EQ(m_view.PresentCount(), 2);
    EXPECT_EQ(m_view.BackBuffer().pixel(397, 0), kTrace);
}

TEST_F(ViewTest, EmptyStatusDrawsNoText)
{
    m_view.Update(nullptr, 0, QString());
    EXPECT_EQ(TextPixels(), 0);
    // The same pixel is hidden by the text's box in the Ready test; without a status no box may be
    // left over the grid.
    EXPECT_EQ(m_view.BackBuffer().pixel(181, 50), kGrid);
}

TEST_F(ViewTest, MinusFullScaleIsClippedInTheCallersBuffer)
{
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, -32768);
    m_view.Update(block.data(), 512, QStringLiteral("Replaying"));
    // Update writes to the buffer it is given, so callers must pass memory they can have changed.
    EXPECT_EQ(block.front(), -32767);
    EXPECT_EQ(block.back(), -32767);
    // The last point lies at row 100, one below the picture's last row, 99; drawing has to cope
    // with that.
    EXPECT_EQ(m_view.Trace()->Points()[799].y, 100);
}

TEST_F(ViewTest, GrabShowsTheBackBuffer)
{
    m_view.Reset(69632);
    std::vector<std::int16_t> block(512, 32767);
    m_view.Update(block.data(), 512, QStringLiteral("Recording"));
    m_view.PaintFromParent();
    // Comparing two images also compares their formats, so the grab is converted before the check.
    const QImage shown = m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, m_view.BackBuffer());
}

TEST(StatusFontTest, HeavyItalicWithACellOf48Pixels)
{
    // Fonts need the application object, and this test has no fixture to provide it.
    test::GuiApplication();
    const QFont font = CBaseView::MakeStatusFont();
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.weight(), QFont::Black);
    const int cell = QFontMetrics(font).height();
    // The height depends on the font the machine offers, so a little less than 48 pixels passes;
    // more would not fit the status text's 48 rows.
    EXPECT_LE(cell, 48);
    EXPECT_GE(cell, 44);
    std::printf("status font: %s, %d px em, cell %d px\n", qPrintable(QFontInfo(font).family()),
                font.pixelSize(), cell);
}

// The status reads against the view's black: its letters have 4.5:1 at least (large grey text
// that must not outshine the trace).
TEST_F(ViewTest, TheStatusReadsAgainstTheBackground)
{
    m_view.Update(nullptr, 0, QStringLiteral("Recording"));
    const QImage& image = m_view.BackBuffer();
    // 1 is the ratio of black to itself, so a missing text fails. Grid pixels are skipped and no
    // trace is drawn, which leaves the letters; the best pixel counts, as blended edges are
    // darker.
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kBlack && image.pixel(x, y) != kGrid)
                best = std::max(best, settings::ContrastRatio(QColor::fromRgb(image.pixel(x, y)), Qt::black));
    EXPECT_GE(best, 4.5);
    EXPECT_GT(TextPixels(), 50);
}

// A loud trace covers every row of every column; the status stays on top, ringed in black, and the
// trace shows between and around its letters.
TEST_F(ViewTest, TheStatusStaysOverTheTrace)
{
    // 800 samples over 400 columns are two per column, and the alternating signs below make each
    // pair span the full height.
    m_view.Reset(800);
    std::vector<std::int16_t> loud(800);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 2 == 0) ? 32767 : -32767;
    for (const char* status : {"Recording", "Pause Recording"})
    {
        m_view.Update(nullptr, 0, QString::fromLatin1(status));
        // Counts the letters' pixels while no trace is drawn, as the measure for the same status
        // over a loud trace.
        int quiet = 0;
        const QImage& still = m_view.BackBuffer();
        for (int y = 0; y < still.height(); ++y)
            for (int x = 0; x < still.width(); ++x)
                quiet += still.pixel(x, y) == kText ? 1 : 0;
        // A block that scrolls in part, then one that fills the view.
        std::vector<std::int16_t> part(loud.begin(), loud.begin() + 200);
        // 200 samples are a quarter of the span, so 100 columns scroll in.
        m_view.Update(part.data(), static_cast<int>(part.size()), QString::fromLatin1(status));
        std::vector<std::int16_t> full = loud;
        m_view.Update(full.data(), static_cast<int>(full.size()), QString::fromLatin1(status));
        const QImage& image = m_view.BackBuffer();
        const QImage& mask = m_view.StatusMask();
        int letters = 0;
        int covered = 0;
        int overwritten = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
            {
                letters += image.pixel(x, y) == kText ? 1 : 0;
                // Drops the alpha byte, so that black counts as outside the mask whatever its
                // alpha.
                if ((mask.pixel(x, y) & 0xffffffu) != 0)
                {
                    ++covered;
                    overwritten += image.pixel(x, y) == kTrace ? 1 : 0;
                }
            }
        EXPECT_EQ(letters, quiet) << status << ": every letter pixel stays";
        EXPECT_GT(covered, 0) << status;
        EXPECT_EQ(overwritten, 0) << status;
        // Guards against passing by drawing too little: more than 13333 of the 40000 pixels must
        // show the trace.
        EXPECT_GT(Count(kTrace), 400 * 100 / 3) << status << ": the trace shows elsewhere";
    }
}

// Long statuses move left, and shrink if they must; none is cut at the right edge.
TEST_F(ViewTest, LongStatusesFitTheView)
{
    for (const char* status : {"Ready", "Recording", "Pause Recording", "Pause Replaying", "Finishing",
                               "The sound server is not running"})
    {
        m_view.Update(nullptr, 0, QString::fromLatin1(status));
        const QRect& rect = m_view.StatusRect();
        EXPECT_FALSE(rect.isEmpty()) << status;
        const QImage& image = m_view.BackBuffer();
        int rightmost = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == kText)
                    rightmost = std::max(rightmost, x);
        EXPECT_GE(rightmost, 0) << status;
        // The last letter pixel may be in column 397 at most. Text running off the picture would
        // leave pixels in the last two columns.
        EXPECT_LT(rightmost, image.width() - 2) << status << ": not cut at the edge";
    }
}

// Assistive technology reads the view as the waveform with the status it shows.
TEST_F(ViewTest, AssistiveTechnologyReadsTheStatus)
{
    m_view.Update(nullptr, 0, QStringLiteral("Pause Recording"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&m_view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Waveform: Pause Recording");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Pause Recording");
    EXPECT_EQ(m_view.Status(), "Pause Recording");
    // The interface fetched before is asked again, so its name must follow the present status and
    // drop the colon when there is none.
    m_view.Update(nullptr, 0, QString());
    EXPECT_EQ(accessible->text(QAccessible::Name), "Waveform");
}

} // namespace
} // namespace tesmira::display
