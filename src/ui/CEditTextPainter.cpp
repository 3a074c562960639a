#include "CEditTextPainter.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include <cmath>
#include <initializer_list>

namespace tesmira::ui
{
namespace
{

// The edit's inside as the edit draws it with `text`.
QImage InsideOf(const QLineEdit& edit, const QRect& inside)
{
    QImage image(inside.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    const_cast<QLineEdit&>(edit).render(&image, QPoint(0, 0), QRegion(inside), QWidget::DrawWindowBackground);
    return image;
}

// Every colour group of the twin's palette is the edit's present one (the twin is never an active
// window, the edit may be).
QPalette PresentPalette(const QLineEdit& edit)
{
    const QPalette source = edit.palette();
    const QPalette::ColorGroup present =
        !edit.isEnabled() ? QPalette::Disabled : (edit.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    QPalette palette = source;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, static_cast<QPalette::ColorRole>(role),
                             source.brush(present, static_cast<QPalette::ColorRole>(role)));
    return palette;
}

// Texts the drawing is checked with: the shapes the elapsed time takes, and a few more.
const char* const kCheckTexts[] = {"0:00.00", "0:07.41", "1:02.37", "9:59.99", "10:00.00", "59:18.86", "123:45.67"};

} // namespace

bool CEditTextPainter::Learn(const QLineEdit& edit, const QRect& inside)
{
    m_bLearnt = false;
    if (inside.isEmpty() || edit.style() == nullptr || !edit.styleSheet().isEmpty() ||
        (edit.alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignRight || edit.layoutDirection() != Qt::LeftToRight ||
        edit.echoMode() != QLineEdit::Normal || !edit.textMargins().isNull())
        return false;
    QLineEdit twin;
    twin.setAttribute(Qt::WA_DontShowOnScreen);
    twin.setStyle(edit.style());
    twin.setFont(edit.font());
    twin.setPalette(PresentPalette(edit));
    twin.setAlignment(edit.alignment());
    twin.setFrame(edit.hasFrame());
    twin.setEnabled(edit.isEnabled());
    twin.setAutoFillBackground(edit.autoFillBackground());
    twin.resize(edit.size());
    // The twin must draw what the edit draws.
    twin.setText(edit.text());
    if (InsideOf(twin, inside) != InsideOf(edit, inside))
        return false;

    twin.setText(QString());
    m_background = InsideOf(twin, inside);
    m_font = twin.font();
    m_colour = twin.palette().color(QPalette::Text);
    const QFontMetrics metrics(m_font);
    // Where the edit puts its text: against the right of the area inside its frame, less the edit's
    // own margins, centred on the line's height. Estimated here, then found to the pixel by
    // comparison with the twin.
    const int width = inside.width();
    const int height = inside.height();
    // The edit scrolls a text that does not fit between its margins; such texts are left to it.
    m_nMaxWidth = width - 12;
    const QString sample = QString::fromLatin1(kCheckTexts[0]);
    twin.setText(sample);
    const QImage expected = InsideOf(twin, inside);
    const int guessRight = width - 3;
    const int guessBaseline = (height - metrics.height() + 1) / 2 + metrics.ascent();
    bool found = false;
    for (int dy = -8; dy <= 8 && !found; ++dy)
    {
        for (int dx = -8; dx <= 8 && !found; ++dx)
        {
            DrawAt(sample, guessRight + dx - TextWidth(sample), guessBaseline + dy);
            if (m_picture == expected)
            {
                m_nRight = guessRight + dx;
                m_nBaseline = guessBaseline + dy;
                found = true;
            }
        }
    }
    if (!found)
        return false;
    for (const char* text : kCheckTexts)
    {
        const QString check = QString::fromLatin1(text);
        if (TextWidth(check) > m_nMaxWidth)
            continue;
        twin.setText(check);
        DrawAt(check, m_nRight - TextWidth(check), m_nBaseline);
        if (m_picture != InsideOf(twin, inside))
            return false;
    }
    m_bLearnt = true;
    return true;
}

int CEditTextPainter::TextWidth(const QString& text) const
{
    return static_cast<int>(std::lround(QFontMetricsF(m_font).horizontalAdvance(text)));
}

void CEditTextPainter::DrawAt(const QString& text, int left, int baseline)
{
    m_picture = m_background.copy();
    if (text.isEmpty())
        return;
    QPainter painter(&m_picture);
    painter.setFont(m_font);
    painter.setPen(m_colour);
    painter.drawText(QPoint(left, baseline), text);
}

bool CEditTextPainter::Draw(const QString& text)
{
    if (!m_bLearnt)
        return false;
    const int width = TextWidth(text);
    if (width > m_nMaxWidth)
        return false;
    DrawAt(text, m_nRight - width, m_nBaseline);
    return true;
}

} // namespace tesmira::ui
