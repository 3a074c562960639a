#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace tesmira::settings
{
namespace
{
double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// `colour` moved towards `target` by `share` (0..1) in each channel.
QColor Towards(const QColor& colour, const QColor& target, double share)
{
    auto mix = [share](int from, int to)
    { return static_cast<int>(std::lround(from + (to - from) * share)); };
    return QColor(mix(colour.red(), target.red()), mix(colour.green(), target.green()),
                  mix(colour.blue(), target.blue()));
}
} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(const QColor& background)
{
    // The luminance at which black and white read equally well against it.
    return RelativeLuminance(background) < 0.179;
}

QColor ReadableAgainst(const QColor& colour, const QColor& background, double ratio)
{
    const QColor opaque = QColor(colour.red(), colour.green(), colour.blue());
    if (ContrastRatio(opaque, background) >= ratio)
        return opaque;
    const QColor target = IsDark(background) ? QColor(Qt::white) : QColor(Qt::black);
    if (ContrastRatio(target, background) < ratio)
        return target;
    // The contrast grows with the share moved towards the target: the smallest share that is enough.
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 20; ++step)
    {
        const double middle = (low + high) / 2;
        if (ContrastRatio(Towards(opaque, target, middle), background) >= ratio)
            high = middle;
        else
            low = middle;
    }
    QColor result = Towards(opaque, target, high);
    // Rounding to whole channel values may land a hair short.
    for (double share = high; ContrastRatio(result, background) < ratio && share < 1.0;)
    {
        share = std::min(1.0, share + 0.01);
        result = Towards(opaque, target, share);
    }
    return result;
}

} // namespace tesmira::settings
