#include "TimeEditText.h"

#include <QLineEdit>

namespace tesmira::ui
{

void SetTimeEditText(QLineEdit& edit, const QString& text)
{
    // QLineEdit::setText lays the text out and repaints the edit even when the text is the same.
    if (edit.text() != text)
        edit.setText(text);
}

} // namespace tesmira::ui
