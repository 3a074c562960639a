/*
 * Draws a button as the style's empty face with a picture on top, chosen afresh at each paint from
 * the enabled, pressed, latched and focus state. LoadBitmaps and SetLatched only change what
 * CurrentBitmap will pick. The tooltip is put together with the shortcut as it is shown, so a
 * changed key needs no new tooltip text.
 */
#include "CBitmapButton.h"

#include "ResourceArt.h"

#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace tesmira::ui
{
namespace
{
// The bitmaps are drawn for 24 pixels; the face keeps a small margin around them.
constexpr int kBitmapSide = 24;
constexpr int kFaceMargin = 1;
} // namespace

CBitmapButton::CBitmapButton(QWidget* parent) : QPushButton(parent)
{
    // In a dialog a push button is otherwise an auto-default one, which Enter would press when it
    // has the focus.
    setAutoDefault(false);
}

void CBitmapButton::LoadBitmaps(int normal, int pressed, int focused, int disabled)
{
    m_nNormal = normal;
    m_nPressed = pressed;
    m_nFocused = focused;
    m_nDisabled = disabled;
    update();
}

void CBitmapButton::SetLatched(bool latched)
{
    // Must come first: Qt ignores setChecked on a button that is not checkable.
    setCheckable(true);
    setChecked(latched);
}

QString CBitmapButton::ShownToolTip() const
{
    if (shortcut().isEmpty() || toolTip().isEmpty())
        return toolTip();
    return toolTip().trimmed() + QStringLiteral(" (") + shortcut().toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

bool CBitmapButton::event(QEvent* event)
{
    // The tooltip text stays what the window gave (the file's name); the key is added as it shows.
    if (event->type() == QEvent::ToolTip && !shortcut().isEmpty() && !toolTip().isEmpty())
    {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ShownToolTip(), this);
        return true;
    }
    return QPushButton::event(event);
}

// The order decides when states overlap: disabled wins over pressed or latched, and those over
// focus. With pictures 10, 11, 0, 12 a focused button shows 10.
int CBitmapButton::CurrentBitmap() const
{
    if (!isEnabled())
        return m_nDisabled != 0 ? m_nDisabled : m_nNormal;
    if (isDown() || isChecked())
        return m_nPressed != 0 ? m_nPressed : m_nNormal;
    if (hasFocus())
        return m_nFocused != 0 ? m_nFocused : m_nNormal;
    return m_nNormal;
}

QSize CBitmapButton::sizeHint() const
{
    return {kBitmapSide, kBitmapSide};
}

void CBitmapButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are emptied so that the style draws the bare face.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // A 40 by 30 button gives 26 - 2 = 24, the full size; a 20 by 20 one gives 18. The picture
    // never goes below 8.
    const int side =
        std::max(8, std::min({width(), height(), kBitmapSide + 2 * kFaceMargin}) - 2 * kFaceMargin);
    const QPixmap picture =
        RenderArt(CurrentBitmap(), QSize(side, side), devicePixelRatioF(), palette().color(QPalette::Button));
    if (picture.isNull())
        return;
    QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    // The picture moves one pixel down and right with the pushed-in face.
    if (isDown() || isChecked())
        target.translate(1, 1);
    painter.drawPixmap(target, picture);
    if (hasFocus())
    {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace tesmira::ui
