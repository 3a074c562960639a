#pragma once
// The elapsed-time edit's text while recording or playing: it changes with every block.

class QLineEdit;
class QString;

namespace tesmira::ui
{

// Sets `text` into `edit`; nothing happens when the edit holds it already (a repeated time costs no
// repaint). The edit then holds exactly the text it shows, and paints it the usual way.
void SetTimeEditText(QLineEdit& edit, const QString& text);

} // namespace tesmira::ui
