#include "CBaseView.h"

#include "settings/DialogControls.h"
#include "settings/FontMatch.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace tesmira::display
{
namespace
{
// The status font's cell height (ascent plus descent) in pixels.
constexpr int kStatusFontHeight = 48;
} // namespace

CBaseView::CBaseView(QWidget* parent) : QWidget(parent)
{
    // Every pixel comes from the back buffer: no background erase before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

CBaseView::~CBaseView() = default;

QFont CBaseView::MakeStatusFont()
{
    QFont font(settings::ClosestFamily(QStringLiteral("Tahoma")));
    font.setWeight(QFont::Black);
    font.setItalic(true);
    font.setPixelSize(kStatusFontHeight);
    // The height is that of the whole cell, as the font was specified; our pixel size is the
    // em, so scale the em until the cell is 48 pixels.
    const int cell = QFontMetrics(font).height();
    if (cell > 0 && cell != kStatusFontHeight)
    {
        font.setPixelSize(
            static_cast<int>(std::lround(kStatusFontHeight * double(kStatusFontHeight) / cell)));
        while (font.pixelSize() > 1 && QFontMetrics(font).height() > kStatusFontHeight)
            font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

bool CBaseView::CreateBuffers(QWidget* parent, int controlId)
{
    m_pParent = parent;
    QWidget* control = settings::GetDlgItem(parent, controlId);
    if (control == nullptr)
        return false;
    m_pControl = control;
    if (control == this)
    {
        m_rcClient = QRect(QPoint(0, 0), size());
    }
    else
    {
        // The view covers the control's client area, inside the control's frame.
        setParent(control);
        const QRect inside = control->contentsRect();
        setGeometry(inside);
        // A new parent hides a widget; the view appears with its control.
        show();
        m_rcClient = QRect(QPoint(0, 0), inside.size());
    }
    m_statusFont = MakeStatusFont();
    m_backBuffer = QImage(m_rcClient.size(), QImage::Format_RGB32);
    m_backBuffer.fill(m_clrBackground);
    m_bWantsSurface = true;
    FollowNativeWindow();
    MarkScreenStale();
    return true;
}

void CBaseView::FollowNativeWindow()
{
    if (!m_bWantsSurface || m_bAttaching)
        return;
    const WId window = internalWinId();
    const qreal scale = devicePixelRatioF();
    if (m_surface ? m_surface->Follows(*this) : (window == m_attachedWindow && scale == m_attachedScale))
        return;
    // The server's copies belong to the old window; a window being destroyed waits for the next one.
    m_surface.reset();
    m_bAttaching = true;
    if (window != 0 || m_attachedWindow == 0)
        m_surface = CDirectSurface::Attach(*this);
    m_bAttaching = false;
    m_attachedWindow = internalWinId();
    m_attachedScale = devicePixelRatioF();
    MarkScreenStale();
    update();
}

bool CBaseView::event(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
    {
        const bool handled = QWidget::event(event);
        FollowNativeWindow();
        return handled;
    }
    default:
        return QWidget::event(event);
    }
}

const QImage& CBaseView::BackBuffer() const
{
    const_cast<CBaseView*>(this)->CatchUpBackBuffer();
    return m_backBuffer;
}

QPaintEngine* CBaseView::paintEngine() const
{
    return m_surface ? nullptr : QWidget::paintEngine();
}

void CBaseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_surface)
    {
        m_surface->Resize(event->size());
        MarkScreenStale();
    }
}

void CBaseView::paintEvent(QPaintEvent* event)
{
    FollowNativeWindow();
    if (m_surface)
    {
        // An exposed area comes from the server's copy; all of the picture goes to the server when
        // its copy may be behind.
        if (!m_bScreenStale)
        {
            m_surface->Show(event->rect());
            return;
        }
        CatchUpBackBuffer();
        if (!m_backBuffer.isNull())
            m_surface->PutAndShow(m_backBuffer, m_backBuffer.rect());
        m_bScreenStale = false;
        return;
    }
    // A view that lost its surface may have left the back buffer behind the screen.
    CatchUpBackBuffer();
    QPainter painter(this);
    if (m_backBuffer.isNull())
        painter.fillRect(event->rect(), m_clrBackground);
    else
        // Only what is asked for: a block repaints the rows its trace reaches.
        painter.drawImage(event->rect().topLeft(), m_backBuffer, event->rect());
}

} // namespace tesmira::display
