#include "TimeEditText.h"

#include "CDirectEditText.h"

#include <QLineEdit>
#include <QStyle>

namespace tesmira::ui
{

void SetTimeEditText(QLineEdit& edit, const QString& text, CDirectEditText* direct)
{
    if (direct != nullptr && direct->ShowText(text))
        return;
    if (edit.text() == text)
        return;
    // QLineEdit::setText repaints the whole edit: its style panel with the rounded frame, and the
    // window behind it, since the panel's corners are not opaque. The text is clipped to the area
    // inside the frame, so that area holds everything a new text changes. The edit's own updates are
    // held back while its text changes (only its paint requests; the text, its layout and the
    // signals are as always) and that area is painted instead, in the same paint as the view.
    if (!edit.isVisible() || !edit.updatesEnabled())
    {
        edit.setText(text);
        return;
    }
    edit.setAttribute(Qt::WA_UpdatesDisabled, true);
    edit.setText(text);
    edit.setAttribute(Qt::WA_UpdatesDisabled, false);
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    edit.update(edit.rect().adjusted(frame, frame, -frame, -frame));
}

} // namespace tesmira::ui
