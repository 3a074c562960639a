#include "COSCView.h"

#include <QFontMetrics>
#include <QPainter>

namespace tesmira::display
{
namespace
{
// Where the status text's top-left corner sits: 180 pixels in, 24 pixels above the middle row.
constexpr int kStatusLeft = 180;
constexpr int kStatusAboveMiddle = 24;
} // namespace

COSCView::COSCView(QWidget* parent) : CBaseView(parent)
{
}

COSCView::~COSCView() = default;

bool COSCView::Create(QWidget* parent, int controlId)
{
    if (!CreateBuffers(parent, controlId))
        return false;
    // Width 0: one-pixel cosmetic lines whatever the scaling.
    m_penGrid = QPen(QColor(0, 128, 0), 0, Qt::SolidLine);
    m_penTrace = QPen(QColor(0, 255, 0), 0, Qt::SolidLine);
    ClearBuffer();
    DrawGrid();
    m_trace = std::make_unique<COscTrace>(m_rcClient.width(), m_rcClient.height());
    m_polyline = QPolygon(static_cast<int>(m_trace->Points().size()));
    return true;
}

void COSCView::Reset(int samplesPerScreen)
{
    if (m_trace)
        m_trace->Reset(samplesPerScreen);
}

void COSCView::Update(std::int16_t* samples, int count, const QString& status)
{
    if (samples != nullptr && m_trace && count >= 0)
    {
        BuildTrace(samples, count);
        ShowStatus(status);
        DrawTrace();
        Present();
        return;
    }
    ShowStatus(status);
    if (m_trace)
        m_trace->Flatten();
}

void COSCView::PaintFromParent()
{
    // The whole client area, without erasing: the back buffer covers every pixel.
    QWidget::update();
}

void COSCView::ClearBuffer()
{
    if (m_backBuffer.isNull())
        return;
    m_backBuffer.fill(m_clrBackground);
}

void COSCView::DrawGrid()
{
    if (m_backBuffer.isNull())
        return;
    const int w = m_rcClient.width();
    const int h = m_rcClient.height();
    QPainter painter(&m_backBuffer);
    painter.setPen(m_penGrid);
    for (const int row : {h / 2, h / 4, (3 * h) / 4})
        painter.drawLine(0, row, w, row);
}

void COSCView::ShowStatus(const QString& status)
{
    ClearBuffer();
    DrawGrid();
    if (m_backBuffer.isNull() || status.isEmpty())
        return;
    QPainter painter(&m_backBuffer);
    painter.setFont(m_statusFont);
    const QFontMetrics metrics(m_statusFont);
    const int top = m_rcClient.height() / 2 - kStatusAboveMiddle;
    // The text stands on a black box of its own cell, which hides the grid behind it.
    painter.fillRect(QRect(kStatusLeft, top, metrics.horizontalAdvance(status), metrics.height()), m_clrBackground);
    painter.setPen(m_clrText);
    painter.drawText(QPoint(kStatusLeft, top + metrics.ascent()), status);
}

void COSCView::BuildTrace(std::int16_t* samples, int count)
{
    m_trace->Build(samples, count);
}

void COSCView::DrawTrace()
{
    if (m_backBuffer.isNull())
        return;
    const int pointCount = m_trace->PointCount();
    if (pointCount <= 0)
        return;
    const std::vector<TracePoint>& points = m_trace->Points();
    for (int i = 0; i < pointCount; ++i)
        m_polyline[i] = QPoint(points[static_cast<std::size_t>(i)].x, points[static_cast<std::size_t>(i)].y);
    QPainter painter(&m_backBuffer);
    painter.setPen(m_penTrace);
    painter.drawPolyline(m_polyline.constData(), pointCount);
}

void COSCView::Present()
{
    ++m_nPresents;
    // Shown at once, not at the next paint, so the trace follows the blocks as they arrive.
    if (isVisible())
        repaint();
}

} // namespace tesmira::display
