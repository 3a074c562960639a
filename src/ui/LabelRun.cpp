/*
 * Settles all rectangles in one left-to-right pass over neighbouring pairs, then moves the labels.
 */
#include "LabelRun.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace tesmira::ui
{
namespace
{
// The width a label needs for its text on one line.
int NeededWidth(const QLabel* label)
{
    const QMargins margins = label->contentsMargins();
    // QLabel's default indent is -1, which must not narrow the result.
    const int inner = 2 * (label->margin() + std::max(0, label->indent()));
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) + margins.left() + margins.right() +
           inner;
}
} // namespace

void LayOutLabelRun(const std::vector<RunLabel>& run)
{
    std::vector<QRect> rects;
    rects.reserve(run.size());
    for (const RunLabel& item : run)
        rects.push_back(item.templateRect);
    for (std::size_t i = 0; i + 1 < run.size(); ++i)
    {
        // Uses the width left by the previous step, so a label that gave room away may take some
        // from its right neighbour.
        const int lacking = NeededWidth(run[i].label) - rects[i].width();
        const int spare = rects[i + 1].width() - NeededWidth(run[i + 1].label);
        // Lacking 12 with 8 spare shifts by 8; the inner max keeps the upper bound from dropping
        // below 0, which std::clamp requires.
        const int shift = std::clamp(lacking, 0, std::max(0, spare));
        rects[i].setRight(rects[i].right() + shift);
        rects[i + 1].setLeft(rects[i + 1].left() + shift);
    }
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i].label->setGeometry(rects[i]);
}

} // namespace tesmira::ui
