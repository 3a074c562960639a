#include "CDirectEditText.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QWindow>

namespace tesmira::ui
{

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
    child->FollowEdit();
    return child;
}

CDirectEditText::CDirectEditText(QLineEdit& edit) : QWidget(&edit), m_edit(edit)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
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

bool CDirectEditText::Refresh()
{
    if (!IsShowing())
        return false;
    Draw();
    return true;
}

void CDirectEditText::Draw()
{
    const QRect inside = Inside();
    if (inside.isEmpty())
        return;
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
    setVisible(!m_edit.hasFocus());
    if (m_edit.hasFocus())
        m_edit.update();
}

bool CDirectEditText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_edit)
        return false;
    switch (event->type())
    {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
        FollowEdit();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        Refresh();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tesmira::ui
