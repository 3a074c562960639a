#pragma once
// Draws the inside of a right-aligned line edit for any text the way the edit itself draws it, without
// laying the text out in the edit or asking the edit to paint: a picture of the inside without text,
// and the text drawn where the edit puts it. All of it is learnt from a hidden twin of the edit and
// checked pixel for pixel against the twin's own drawing before it is used; where it does not match
// (another style, a scrolled text, a text too wide), Learn or Draw says so and the caller lets the
// edit draw itself.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QLineEdit;

namespace tesmira::ui
{

class CEditTextPainter
{
public:
    // Learns how `edit` draws the area `inside` (in the edit's coordinates) with its present font,
    // palette, state and size. False when drawing alone cannot match it to the pixel.
    bool Learn(const QLineEdit& edit, const QRect& inside);
    bool IsLearnt() const { return m_bLearnt; }
    void Forget() { m_bLearnt = false; }
    // The inside showing `text`; false (and no picture) when the edit would draw it otherwise (a
    // text wider than the edit, which the edit scrolls).
    bool Draw(const QString& text);
    const QImage& Picture() const { return m_picture; }

private:
    void DrawAt(const QString& text, int left, int baseline);
    int TextWidth(const QString& text) const;

    bool m_bLearnt = false;
    QImage m_background;
    QImage m_picture;
    QFont m_font;
    QColor m_colour;
    int m_nRight = 0;    // the text's left edge is this minus its width
    int m_nBaseline = 0;
    int m_nMaxWidth = 0; // the widest text the edit shows without scrolling
};

} // namespace tesmira::ui
