#pragma once
// The inside of a line edit shown straight on the screen, past Qt's repaint machinery, while nobody
// types in it: the elapsed-time edit changes its text with every block while recording or playing,
// and both laying the text out in the edit and a repaint through the backing store cost many times
// what drawing the few letters does.
//
// A native child window over the area inside the edit's frame shows the edit's inside with the newest
// text, drawn by a CEditTextPainter that matches the edit to the pixel (or, where it cannot, by the
// edit itself through QWidget::render). The edit itself takes the newest text at the latest a second
// later, and at once when anything reads it through Commit (the window's data exchange does), when it
// takes the focus, or when the child stops showing. Clicks pass through the child to the edit; while
// the edit has the focus the child steps aside and the edit shows itself as usual, cursor and all.
//
// Only where CDirectSurface works (X11); Attach returns null elsewhere and the edit paints the usual
// way. Use from the window's thread only.

#include "CEditTextPainter.h"
#include "display/CDirectSurface.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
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

    // Shows `text` as the edit's text. False when the child is not showing (the edit has the focus
    // or is hidden): the edit then holds every earlier text and the caller sets this one the usual way.
    bool ShowText(const QString& text);
    // The edit takes the text last shown, if it does not hold it yet.
    void Commit();
    // The text on the screen: the edit's own, or the newer one it is still to take.
    QString ShownText() const;
    // Draws the inside again after a change of the edit's look; false when the child is not showing.
    bool Refresh();
    // True while the child shows the edit's inside.
    bool IsShowing() const;
    // True when the text is drawn without the edit (else by the edit, which then always holds it).
    bool DrawsTextItself() const { return m_painter.IsLearnt(); }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CDirectEditText(QLineEdit& edit);
    // The area inside the edit's frame, in the edit's coordinates.
    QRect Inside() const;
    void FollowEdit();
    void Learn();
    // Puts the shown text's picture on the screen.
    void Draw();
    void SetEditText(const QString& text);

    QLineEdit& m_edit;
    std::unique_ptr<display::CDirectSurface> m_surface;
    CEditTextPainter m_painter;
    QImage m_picture;
    QString m_strPending;
    bool m_bPending = false;
    bool m_bLearning = false;
    QElapsedTimer m_sinceCommit;
};

} // namespace tesmira::ui
