#include "QtPrompt.h"

#include "platform/ThreadSafety.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <optional>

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

// The answer of a box closed with the title bar or Escape.
PromptResult EscapeAnswer(PromptButtons buttons)
{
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
    return EscapeAnswer(buttons);
}

// A box that says why a run ended must not open behind the window it belongs to: it comes up over
// it and takes the keys (the window manager may still keep it behind a window of another program).
void BringForward(QWidget& box)
{
    box.raise();
    box.activateWindow();
}

// A short text makes a narrow box, and the window manager cuts a caption longer than its frame
// ("Tesmi...Saving"): the box is made as wide as its caption in the title's bold letters, with room
// for the frame's icon and buttons.
void RoomForCaption(QMessageBox& box)
{
    QFont title = box.font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

void LabelButtons(QMessageBox& box, const platform::PromptRequest& request)
{
    const auto label = [&box](QMessageBox::StandardButton which, const std::string& text)
    {
        if (QAbstractButton* button = box.button(which); button != nullptr && !text.empty())
            button->setText(QString::fromStdString(text));
    };
    label(QMessageBox::Yes, request.yesText);
    label(QMessageBox::No, request.noText);
    label(QMessageBox::Cancel, request.cancelText);
}

// Where a waiting thread finds its answer.
class Answer
{
public:
    void Give(PromptResult result)
    {
        {
            platform::MutexLock lock(m_mutex);
            if (m_result)
                return;
            m_result = result;
        }
        m_given.notify_all();
    }
    PromptResult Wait()
    {
        platform::MutexLock lock(m_mutex);
        m_given.wait(lock.Native(), [this]() REQUIRES(m_mutex) { return m_result.has_value(); });
        return *m_result;
    }

private:
    // Given on the window's thread, waited for on the asking thread.
    platform::Mutex m_mutex;
    std::condition_variable m_given;
    std::optional<PromptResult> m_result GUARDED_BY(m_mutex);
};
// A thread's box shown over a modal dialog belongs to that dialog, which takes its children along
// when it goes. When the dialog is hidden (answered, cancelled) while the box is still open, the box
// moves over the main window instead, so its message stays until the user has read it.
class BoxOutlivesItsDialog final : public QObject
{
public:
    BoxOutlivesItsDialog(QMessageBox* box, QWidget* dialog, QPointer<QWidget> owner)
        : QObject(box), m_box(box), m_owner(std::move(owner))
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == m_box->parentWidget() && m_owner != nullptr)
        {
            watched->removeEventFilter(this);
            m_box->setParent(m_owner.data(), m_box->windowFlags());
            m_box->show();
        }
        return false;
    }

private:
    QMessageBox* m_box;
    QPointer<QWidget> m_owner;
};
} // namespace

// The GUI thread's promise to answer a waiting thread. Whatever becomes of the box (answered, closed,
// or never shown because the prompt went away first), the thread gets exactly one answer: when the
// last holder lets go without one, the box's escape answer.
class QtPrompt::Reply
{
public:
    Reply(std::shared_ptr<Answer> answer, PromptResult escape) : m_answer(std::move(answer)), m_escape(escape)
    {
    }
    ~Reply() { m_answer->Give(m_escape); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void Give(PromptResult result) { m_answer->Give(result); }

private:
    std::shared_ptr<Answer> m_answer;
    PromptResult m_escape;
};

QtPrompt::QtPrompt() = default;

QtPrompt::~QtPrompt()
{
    for (const QPointer<QMessageBox>& box : m_openBoxes)
        delete box.data();
}

PromptResult QtPrompt::Show(const platform::PromptRequest& request)
{
    if (QThread::currentThread() == thread())
        return ShowOnGuiThread(request);

    // Another thread: the GUI thread shows the box while this thread waits for the answer.
    auto answer = std::make_shared<Answer>();
    auto reply = std::make_shared<Reply>(answer, EscapeAnswer(request.buttons));
    QMetaObject::invokeMethod(
        this, [this, request, reply] { OpenForOtherThread(request, reply); }, Qt::QueuedConnection);
    reply.reset(); // from here on the GUI thread alone answers
    return answer->Wait();
}

QWidget* QtPrompt::ParentForThreadBox() const
{
    // The main window runs modally, and so may a dialog over it: a box that belongs to neither
    // would be blocked by them and could not even be closed. As a child of the topmost modal window
    // it takes input, while everything under it stays as usable as it was.
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : m_owner.data();
}

PromptResult QtPrompt::ShowOnGuiThread(const platform::PromptRequest& request)
{
    // Every box is centred on the main window, whichever part of the program raised it.
    QWidget* owner = m_owner.data();
    QMessageBox box(BoxIcon(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), BoxButtons(request.buttons), owner);
    LabelButtons(box, request);
    RoomForCaption(box);
    if (owner == nullptr)
        box.setWindowModality(Qt::ApplicationModal);
    if (!request.ownedByWindow)
    {
        if (m_attention)
            m_attention(request);
        // Why a run ended comes up over the window and takes the keys, once the box is shown.
        QTimer::singleShot(0, &box, [&box] { BringForward(box); });
    }
    return ResultOf(box.exec(), request.buttons);
}

void QtPrompt::OpenForOtherThread(const platform::PromptRequest& request, const std::shared_ptr<Reply>& reply)
{
    // The box blocks no window: the main window stays usable while it is open (the user may press
    // Stop, which may be what the thread is waiting for). It is centred on its parent and closes
    // with its button, Escape or the close box. The thread that asked waits for the answer, not this
    // one. A parent that goes first takes the box with it: the thread then gets the escape answer.
    QWidget* parent = ParentForThreadBox();
    auto* box = new QMessageBox(BoxIcon(request.icon), QString::fromStdString(request.caption),
                                QString::fromStdString(request.text), BoxButtons(request.buttons), parent);
    LabelButtons(*box, request);
    RoomForCaption(*box);
    box->setWindowModality(Qt::NonModal);
    if (parent != nullptr && parent != m_owner.data())
        new BoxOutlivesItsDialog(box, parent, m_owner);
    const PromptButtons buttons = request.buttons;
    connect(box, &QMessageBox::finished, box,
            [box, reply, buttons](int button)
            {
                reply->Give(ResultOf(button, buttons));
                box->deleteLater();
            });
    std::erase_if(m_openBoxes, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    m_openBoxes.emplace_back(box);
    if (!request.ownedByWindow && m_attention)
        m_attention(request);
    box->show();
    BringForward(*box);
}

} // namespace tesmira::ui
