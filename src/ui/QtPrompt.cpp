#include "QtPrompt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

namespace tesmira::ui
{
namespace
{
using platform::PromptButtons;
using platform::PromptIcon;
using platform::PromptResult;

QMessageBox::Icon BoxIcon(PromptIcon icon)
{
    switch (icon)
    {
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(PromptButtons buttons)
{
    switch (buttons)
    {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

PromptResult ResultOf(int button, PromptButtons buttons)
{
    switch (button)
    {
    case QMessageBox::Ok:
        return PromptResult::Ok;
    case QMessageBox::Yes:
        return PromptResult::Yes;
    case QMessageBox::No:
        return PromptResult::No;
    case QMessageBox::Cancel:
        return PromptResult::Cancel;
    default:
        break;
    }
    // Closed with the title bar or Escape: the box's escape answer.
    switch (buttons)
    {
    case PromptButtons::Ok:
        return PromptResult::Ok;
    case PromptButtons::YesNo:
        return PromptResult::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        break;
    }
    return PromptResult::Cancel;
}
} // namespace

QtPrompt::QtPrompt() = default;

PromptResult QtPrompt::Show(const platform::PromptRequest& request)
{
    if (QThread::currentThread() == thread())
        return ShowOnGuiThread(request);

    // Another thread: the GUI thread shows the box while this thread waits for the answer.
    PromptResult result = PromptResult::Cancel;
    QMetaObject::invokeMethod(
        this, [this, &request, &result] { result = ShowOnGuiThread(request); }, Qt::BlockingQueuedConnection);
    return result;
}

PromptResult QtPrompt::ShowOnGuiThread(const platform::PromptRequest& request)
{
    QWidget* owner = request.ownedByWindow ? m_owner.data() : nullptr;
    QMessageBox box(BoxIcon(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), BoxButtons(request.buttons), owner);
    if (owner == nullptr)
        box.setWindowModality(Qt::ApplicationModal);
    return ResultOf(box.exec(), request.buttons);
}

} // namespace tesmira::ui
