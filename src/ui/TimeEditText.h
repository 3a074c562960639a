#pragma once
// The elapsed-time edit's text while recording: it changes with every block, so only the area
// inside the edit's frame is painted again, not the frame and the window behind it.

class QLineEdit;
class QString;

namespace tesmira::ui
{

class CDirectEditText;

// Sets `text` into `edit` (nothing happens when it is already there) and repaints only the area
// inside the edit's frame, where the text is drawn; looks the same as QLineEdit::setText. With
// `direct` showing, the text goes to the screen through it instead, and to the edit a little later.
void SetTimeEditText(QLineEdit& edit, const QString& text, CDirectEditText* direct = nullptr);

} // namespace tesmira::ui
