#pragma once
// The inside of a line edit shown straight on the screen, past Qt's repaint machinery, while nobody
// types in it: the elapsed-time edit changes its text with every block while recording or playing,
// and a repaint through the backing store costs many times what drawing the few letters does.
//
// A native child window over the area inside the edit's frame shows a picture of that area that the
// edit draws itself (QWidget::render), so it looks exactly like the edit. Clicks pass through it to
// the edit; when the edit takes the focus the child steps aside and the edit shows itself as usual,
// cursor and all, until it loses the focus again.
//
// Only where CDirectSurface works (X11); Attach returns null elsewhere and the edit paints the usual
// way. Use from the window's thread only.

#include "display/CDirectSurface.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace tesmira::ui
{

class CDirectEditText : public QWidget
{
    Q_OBJECT
public:
    // A child of `edit` that owns itself through it; null where the screen cannot be reached directly.
    static CDirectEditText* Attach(QLineEdit& edit);

    // The edit's text changed: its inside is drawn again and shown. False when the child is not
    // showing (the edit has the focus or is hidden): the edit then repaints itself the usual way.
    bool Refresh();
    // True while the child shows the edit's inside.
    bool IsShowing() const;

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CDirectEditText(QLineEdit& edit);
    // The area inside the edit's frame, in the edit's coordinates.
    QRect Inside() const;
    void FollowEdit();
    void Draw();

    QLineEdit& m_edit;
    std::unique_ptr<display::CDirectSurface> m_surface;
    QImage m_picture;
};

} // namespace tesmira::ui
