#pragma once
// How well one colour reads against another, as screen readers' users and low-vision guidelines
// measure it: the ratio of the two colours' relative luminances (1:1 to 21:1). Text wants 4.5:1, the
// edges of a picture 3:1.

#include <QColor>

namespace tesmira::settings
{

// The relative luminance of an sRGB colour, 0 (black) to 1 (white); alpha is ignored.
double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05).
double ContrastRatio(const QColor& a, const QColor& b);
// True when `background` is nearer black than white (a dark palette).
[[nodiscard]] bool IsDark(const QColor& background);
// `colour` itself when it has `ratio` against `background`; otherwise the same hue made lighter (on
// a dark background) or darker (on a light one), just as far as it takes to reach the ratio. Black or
// white when even they do not reach it.
QColor ReadableAgainst(const QColor& colour, const QColor& background, double ratio);

} // namespace tesmira::settings
