#pragma once
// The elapsed-time edit's text while recording: it changes with every block, so only the area
// inside the edit's frame is painted again, not the frame and the window behind it.

class QLineEdit;
class QString;

namespace tesmira::ui
{

// Sets `text` into `edit` (nothing happens when it is already there) and repaints only the area
// inside the edit's frame, where the text is drawn; looks the same as QLineEdit::setText.
void SetTimeEditText(QLineEdit& edit, const QString& text);

} // namespace tesmira::ui
