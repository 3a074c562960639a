/*
 * Holds back actions until a window is shown and exposed, then runs them from the event loop.
 * WhenFirstShown keeps one FirstShow per window as its child and queues actions in it. Its event
 * filter watches the widget for Show, then the native window for Expose, and RunSoon empties the
 * queue. The trigger is a Show event that arrives after the filter is installed.
 */
#include "WhenFirstShown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace tesmira::ui
{
namespace
{

class FirstShow final : public QObject
{
public:
    explicit FirstShow(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(QStringLiteral("tesmira-first-show"));
        window.installEventFilter(this);
    }

    void Add(std::function<void()> action) { m_actions.push_back(std::move(action)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show)
        {
            watched->removeEventFilter(this);
            QWindow* handle = m_window.windowHandle();
            // With no native window, or one already exposed, there is no expose left to wait for.
            if (handle == nullptr || handle->isExposed())
                RunSoon();
            else
                handle->installEventFilter(this);
        }
        else if (event->type() == QEvent::Expose && watched == m_window.windowHandle() &&
                 m_window.windowHandle()->isExposed())
        {
            watched->removeEventFilter(this);
            RunSoon();
        }
        // Events are only observed; the window still handles them.
        return false;
    }

private:
    void RunSoon()
    {
        // With this object as context, the timer does not fire if the window is destroyed first
        // and takes its child along.
        QTimer::singleShot(0, this,
                           [this]
                           {
                               // Gone from the window first: an action that asks for more work gets a new
                               // turn.
                               setParent(nullptr);
                               // The actions move to a local, so the loop does not depend on this
                               // object while an action runs its own event loop.
                               const std::vector<std::function<void()>> actions = std::move(m_actions);
                               deleteLater();
                               for (const std::function<void()>& action : actions)
                                   action();
                           });
    }

    QWidget& m_window;
    std::vector<std::function<void()>> m_actions;
};

} // namespace

void WhenFirstShown(QWidget& window, std::function<void()> action)
{
    // FirstShow has no Q_OBJECT, so the search cannot tell its type; the object name identifies
    // it.
    auto* waiting =
        window.findChild<FirstShow*>(QStringLiteral("tesmira-first-show"), Qt::FindDirectChildrenOnly);
    if (waiting == nullptr)
        waiting = new FirstShow(window);
    waiting->Add(std::move(action));
}

} // namespace tesmira::ui
