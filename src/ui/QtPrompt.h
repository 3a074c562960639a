#pragma once
// The desktop side of the prompt interface: message boxes shown on the GUI thread, centred on the
// main window. A request made on the GUI thread is shown at once and modally (it never waits for
// itself). A request from another thread (the audio threads' failures) is handed to the GUI thread,
// which shows the box without blocking the main window, while the asking thread waits for the answer.

#include "platform/IPrompt.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMessageBox;

namespace tesmira::ui
{

class QtPrompt final : public QObject, public platform::IPrompt
{
    Q_OBJECT
public:
    // Must be built on the GUI thread, after the QApplication.
    QtPrompt();
    // Boxes of other threads still open are closed with their escape answer, so no thread waits on.
    ~QtPrompt() override;

    // The window the boxes belong to and are centred on (the main window).
    void SetOwnerWindow(QWidget* window) { m_owner = window; }

    // Hears of every box that no window owns (the engine's, the audio threads', the mixer search's)
    // just before it comes up, on the GUI thread: such a box may be the only sign that a run ended.
    void SetAttention(std::function<void(const platform::PromptRequest&)> attention)
    {
        m_attention = std::move(attention);
    }

    platform::PromptResult Show(const platform::PromptRequest& request) override;

private:
    class Reply;

    platform::PromptResult ShowOnGuiThread(const platform::PromptRequest& request);
    QWidget* ParentForThreadBox() const;
    void OpenForOtherThread(const platform::PromptRequest& request, const std::shared_ptr<Reply>& reply);

    QPointer<QWidget> m_owner;
    // Boxes open for other threads.
    std::vector<QPointer<QMessageBox>> m_openBoxes;
    std::function<void(const platform::PromptRequest&)> m_attention;
};

} // namespace tesmira::ui
