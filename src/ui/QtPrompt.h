#pragma once
// The desktop side of the prompt interface: message boxes shown on the GUI thread. A request from
// another thread is handed to the GUI thread and the caller waits for the answer there; a request
// made on the GUI thread is shown at once (it never waits for itself).

#include "platform/IPrompt.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tesmira::ui
{

class QtPrompt final : public QObject, public platform::IPrompt
{
    Q_OBJECT
public:
    // Must be built on the GUI thread, after the QApplication.
    QtPrompt();

    // The window that owns the boxes raised with ownedByWindow (the main window).
    void SetOwnerWindow(QWidget* window) { m_owner = window; }

    platform::PromptResult Show(const platform::PromptRequest& request) override;

private:
    platform::PromptResult ShowOnGuiThread(const platform::PromptRequest& request);

    QPointer<QWidget> m_owner;
};

} // namespace tesmira::ui
