/*
 * Keeps a numeric id on a widget as a dynamic Qt property and finds the widget again by searching
 * its dialog's descendants for that number.
 */
#include "DialogControls.h"

#include <QVariant>
#include <QWidget>

namespace tesmira::settings
{
namespace
{
constexpr const char* kIdProperty = "dlgCtrlId";
}

void SetDlgCtrlId(QWidget* control, int id)
{
    if (control != nullptr)
        control->setProperty(kIdProperty, id);
}

int GetDlgCtrlId(const QWidget* control)
{
    if (control == nullptr)
        return 0;
    bool ok = false;
    const int id = control->property(kIdProperty).toInt(&ok);
    return ok ? id : 0;
}

QWidget* GetDlgItem(const QWidget* dialog, int id)
{
    // Untagged widgets read as 0, so a search for 0 would match the first of them.
    if (dialog == nullptr || id == 0)
        return nullptr;
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children)
    {
        if (GetDlgCtrlId(child) == id)
            return child;
    }
    return nullptr;
}

} // namespace tesmira::settings
