/*
 * Checks how CDialogUnits turns dialog template units into pixels. MulDiv supplies the rounded
 * scaling, ToPixels applies it to a rectangle with base units given as numbers, and the last test
 * derives the base units from template fonts, so its results depend on the fonts and screen
 * resolution of the machine.
 */
#include "settings/CDialogUnits.h"

#include "GuiApplication.h"
#include "settings/FontMatch.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cstdio>

namespace tesmira::settings
{
namespace
{

struct MulDivCase
{
    int a;
    int b;
    int c;
    int result;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase>
{
};

TEST_P(MulDivTest, RoundsHalfAwayFromZero)
{
    const MulDivCase& c = GetParam();
    EXPECT_EQ(CDialogUnits::MulDiv(c.a, c.b, c.c), c.result);
}

// Ties round away from zero: 3 * 6 / 4 = 4.5 gives 5, and -4.5 gives -5. The product 8000000000
// needs more than 32 bits, and a zero divisor yields 0.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivTest,
                         ::testing::Values(MulDivCase{261, 6, 4, 392}, MulDivCase{198, 13, 8, 322},
                                           MulDivCase{1, 13, 8, 2}, MulDivCase{3, 6, 4, 5},
                                           MulDivCase{-3, 6, 4, -5}, MulDivCase{2000000000, 4, 8, 1000000000},
                                           MulDivCase{5, 5, 0, 0}));

TEST(DialogUnitsTest, ConvertsPositionsAndSizesEachOnItsOwn)
{
    const CDialogUnits units(6, 13);
    EXPECT_EQ(units.ToPixels(42, 17, 142, 10), QRect(63, 28, 213, 16));
    // The height is converted by itself: 118 * 13 / 8 = 191.75 gives 192, while the difference of
    // the converted edges would be 401 - 210 = 191.
    EXPECT_EQ(units.ToPixels(107, 129, 138, 118), QRect(161, 210, 207, 192));
}

TEST(DialogUnitsTest, TemplateFontsGiveBaseUnitsCloseToTheDesignedOnes)
{
    test::GuiApplication();
    struct FontCase
    {
        const char* family;
        int points;
    };
    for (const FontCase& c : {FontCase{"MS Sans Serif", 8}, FontCase{"Arial", 10}})
    {
        const QFont font = TemplateFont(c.family, c.points);
        const CDialogUnits units(font);
        std::printf("%s %d pt -> %s %d px: base units %d x %d\n", c.family, c.points,
                    qPrintable(QFontInfo(font).family()), font.pixelSize(), units.BaseWidth(),
                    units.BaseHeight());
        // Adding 36, half of 72, rounds to the nearest pixel: 8 points at 96 dpi is 804 / 72 = 11.
        EXPECT_EQ(font.pixelSize(), (c.points * LogicalDpi() + 36) / 72);
        EXPECT_GT(units.BaseWidth(), 0);
        EXPECT_GT(units.BaseHeight(), 0);
    }
    // The settings dialog's font keeps the classic base units of "MS Sans Serif" 8 at 96 dots per inch.
    if (LogicalDpi() == 96)
    {
        const CDialogUnits units(TemplateFont("MS Sans Serif", 8));
        EXPECT_EQ(units.BaseWidth(), 6);
        EXPECT_EQ(units.BaseHeight(), 13);
    }
}

} // namespace
} // namespace tesmira::settings
