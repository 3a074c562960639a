/*
 * Converts dialog units to pixels, with a horizontal unit a quarter of the font's average
 * character width and a vertical one an eighth of its height. The two base sizes are measured from
 * a font or given directly, and stay fixed as far as the conversions go. Both directions round
 * through MulDiv.
 */
#include "CDialogUnits.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QRawFont>

#include <cmath>
#include <cstdint>

namespace tesmira::settings
{
namespace
{
std::uint16_t BigEndian16(const QByteArray& table, int offset)
{
    // A missing or short table yields 0, which CharHeight takes as a sign to fall back.
    if (table.size() < offset + 2)
        return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(table[offset]) << 8) |
                                      static_cast<unsigned char>(table[offset + 1]));
}
} // namespace

CDialogUnits::CDialogUnits(const QFont& font)
    : m_baseWidth(AverageCharWidth(font)), m_baseHeight(CharHeight(font))
{
}

CDialogUnits::CDialogUnits(int baseWidth, int baseHeight) : m_baseWidth(baseWidth), m_baseHeight(baseHeight)
{
}

int CDialogUnits::MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product is formed in 64 bits, as two ints can overflow 32.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Rounds halves away from zero, working on magnitudes because integer division cuts towards
    // zero: 5 * 6 / 4 is (30 + 2) / 4 = 8, and -5 gives -8.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -rounded : rounded);
}

int CDialogUnits::ToPixelsX(int dialogUnits) const
{
    return MulDiv(dialogUnits, m_baseWidth, 4);
}

int CDialogUnits::ToPixelsY(int dialogUnits) const
{
    return MulDiv(dialogUnits, m_baseHeight, 8);
}

QRect CDialogUnits::ToPixels(int x, int y, int width, int height) const
{
    // Position and size are converted each on its own, as the framework does for template controls.
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

int CDialogUnits::AverageCharWidth(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters divided by 26 give twice the average, and adding 1 before halving rounds it:
    // a width of 390 gives 15, then 8.
    return (letters / 26 + 1) / 2;
}

int CDialogUnits::CharHeight(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid())
    {
        const QByteArray os2 = raw.fontTable("OS/2");
        const QByteArray head = raw.fontTable("head");
        const int unitsPerEm = BigEndian16(head, 18);
        const int winAscent = BigEndian16(os2, 74);
        const int winDescent = BigEndian16(os2, 76);
        if (unitsPerEm > 0 && winAscent + winDescent > 0)
        {
            const double pixels = raw.pixelSize();
            // Ascent and descent are rounded separately: 900 and 300 of 1000 units at 12 pixels
            // give 11 + 4 = 15, where the rounded sum would be 14.
            return static_cast<int>(std::lround(winAscent * pixels / unitsPerEm) +
                                    std::lround(winDescent * pixels / unitsPerEm));
        }
    }
    // For fonts without usable tables, Qt's own height has to do.
    return QFontMetrics(font).height();
}

} // namespace tesmira::settings
