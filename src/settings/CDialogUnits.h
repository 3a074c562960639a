#pragma once
// Dialog units of a dialog template, turned into pixels the way the dialog framework does it: the
// base units are the average character width and the character height of the template's font; a
// horizontal unit is a quarter of the width and a vertical unit an eighth of the height, rounded.

#include <QFont>
#include <QRect>

namespace tesmira::settings
{

class CDialogUnits
{
public:
    // Base units measured from `font` (give it a pixel size, e.g. from TemplateFont).
    explicit CDialogUnits(const QFont& font);
    // Base units given directly.
    CDialogUnits(int baseWidth, int baseHeight);

    int BaseWidth() const { return m_baseWidth; }
    int BaseHeight() const { return m_baseHeight; }

    int ToPixelsX(int dialogUnits) const;
    int ToPixelsY(int dialogUnits) const;
    // A template rectangle (position and size in dialog units) in pixels.
    QRect ToPixels(int x, int y, int width, int height) const;

    // The average character width: half of (the width of the 52 Latin letters / 26), rounded up.
    static int AverageCharWidth(const QFont& font);
    // The character height: the font's Windows ascent plus descent (its OS/2 table) scaled to the
    // pixel size, which is what the framework measures; the ascent plus descent Qt reports when the
    // font has no such table.
    static int CharHeight(const QFont& font);

    // a × b / c rounded half away from zero, in 64 bits.
    static int MulDiv(int a, int b, int c);

private:
    int m_baseWidth;
    int m_baseHeight;
};

} // namespace tesmira::settings
