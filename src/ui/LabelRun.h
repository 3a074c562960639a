#pragma once
// Labels that touch on one row of a dialog template and read as one line of text, such as the
// program's name followed by its version in the About box.

#include <QRect>

#include <vector>

class QLabel;

namespace tesmira::ui
{

struct RunLabel
{
    QLabel* label;
    QRect templateRect; // the label's template rectangle in pixels
};

// Places the labels of a run (left to right) on their template rectangles. A label whose text needs
// more width than its rectangle, as our fonts set it, moves its boundary with the next label to the
// right, as far as that label's own text leaves room; the run keeps its row, its start and its end.
// Call again whenever a text changes.
void LayOutLabelRun(const std::vector<RunLabel>& run);

} // namespace tesmira::ui
