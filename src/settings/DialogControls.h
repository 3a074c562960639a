#pragma once
// Control ids of our dialogs. A control built from a dialog template carries its template id, so
// handlers and tests find it by number as the template names it.

class QWidget;

namespace tesmira::settings
{

// Gives `control` the template id `id`.
void SetDlgCtrlId(QWidget* control, int id);
// The template id of `control`; 0 when it has none.
int GetDlgCtrlId(const QWidget* control);
// The first widget below `dialog` (at any depth) with template id `id`; null when there is none.
QWidget* GetDlgItem(const QWidget* dialog, int id);

} // namespace tesmira::settings
