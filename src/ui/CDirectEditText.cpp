#include "CDirectEditText.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QWindow>

namespace tesmira::ui
{
namespace
{
// How long the edit's own text may stay behind what the screen shows.
constexpr qint64 kCommitIntervalMs = 1000;
} // namespace

CDirectEditText* CDirectEditText::Attach(QLineEdit& edit)
{
    auto* child = new CDirectEditText(edit);
    child->setGeometry(child->Inside());
    child->m_surface = display::CDirectSurface::Attach(*child);
    if (!child->m_surface)
    {
        delete child;
        return nullptr;
    }
    // Clicks go to the edit beneath, as if the child were not there.
    if (QWindow* window = child->windowHandle())
        window->setFlag(Qt::WindowTransparentForInput);
    edit.installEventFilter(child);
    child->Learn();
    child->FollowEdit();
    return child;
}

CDirectEditText::CDirectEditText(QLineEdit& edit) : QWidget(&edit), m_edit(edit)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_sinceCommit.start();
}

QRect CDirectEditText::Inside() const
{
    // The edit clips its text to the area inside its frame; the frame itself never changes.
    const int frame = m_edit.hasFrame() ? m_edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &m_edit) : 0;
    return m_edit.rect().adjusted(frame, frame, -frame, -frame);
}

bool CDirectEditText::IsShowing() const
{
    return isVisible() && !m_edit.hasFocus();
}

QString CDirectEditText::ShownText() const
{
    return m_bPending ? m_strPending : m_edit.text();
}

void CDirectEditText::SetEditText(const QString& text)
{
    if (m_edit.text() == text)
        return;
    // Under the child the edit's own repaint would be wasted; it repaints when the child steps aside.
    const bool covered = IsShowing();
    if (covered)
        m_edit.setAttribute(Qt::WA_UpdatesDisabled, true);
    m_edit.setText(text);
    if (covered)
        m_edit.setAttribute(Qt::WA_UpdatesDisabled, false);
}

void CDirectEditText::Commit()
{
    if (!m_bPending)
        return;
    // Cleared first: the edit's change signal may read the text again, through Commit.
    m_bPending = false;
    m_sinceCommit.restart();
    SetEditText(m_strPending);
}

bool CDirectEditText::ShowText(const QString& text)
{
    if (!IsShowing())
    {
        Commit();
        return false;
    }
    if (text == ShownText())
        return true;
    if (m_painter.Draw(text))
    {
        m_strPending = text;
        m_bPending = true;
        m_surface->PutAndShow(m_painter.Picture(), m_painter.Picture().rect());
        if (m_sinceCommit.elapsed() >= kCommitIntervalMs)
            Commit();
        return true;
    }
    // A text the painter cannot draw: the edit takes it and draws it itself.
    m_bPending = false;
    SetEditText(text);
    Draw();
    return true;
}

bool CDirectEditText::Refresh()
{
    Learn();
    if (!IsShowing())
        return false;
    Draw();
    return true;
}

void CDirectEditText::Learn()
{
    // Learning draws the edit, which sends it the events that started it (a pending resize).
    if (m_bLearning)
        return;
    m_bLearning = true;
    if (!m_painter.Learn(m_edit, Inside()))
        Commit();
    m_bLearning = false;
}

void CDirectEditText::Draw()
{
    const QRect inside = Inside();
    if (inside.isEmpty())
        return;
    if (m_painter.Draw(ShownText()))
    {
        m_surface->PutAndShow(m_painter.Picture(), m_painter.Picture().rect());
        return;
    }
    Commit();
    if (m_picture.size() != inside.size())
        m_picture = QImage(inside.size(), QImage::Format_RGB32);
    // The edit alone (not this child), its window background under the panel's corners.
    m_edit.render(&m_picture, QPoint(0, 0), QRegion(inside), QWidget::DrawWindowBackground);
    m_surface->PutAndShow(m_picture, m_picture.rect());
}

void CDirectEditText::paintEvent(QPaintEvent*)
{
    Draw();
}

void CDirectEditText::FollowEdit()
{
    const QRect inside = Inside();
    if (geometry() != inside)
        setGeometry(inside);
    m_surface->Resize(inside.size());
    // Whoever types in the edit sees the edit itself, with its cursor and selection.
    if (m_edit.hasFocus())
    {
        Commit();
        setVisible(false);
        m_edit.update();
        return;
    }
    setVisible(true);
}

bool CDirectEditText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_edit || m_bLearning)
        return false;
    switch (event->type())
    {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        FollowEdit();
        break;
    case QEvent::Resize:
        FollowEdit();
        Refresh();
        break;
    case QEvent::Hide:
        Commit();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        Refresh();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tesmira::ui
