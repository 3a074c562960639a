#pragma once
// A view that draws into an off-screen back buffer of its control's size and copies it to the
// screen in one piece, so nothing flickers. The view takes over a control of a dialog: it lies
// over the control's client area (inside its frame) or, when it is the control itself, fills it.

#include "display/CDirectSurface.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <memory>

namespace tesmira::display
{

class CBaseView : public QWidget
{
    Q_OBJECT
public:
    explicit CBaseView(QWidget* parent = nullptr);
    ~CBaseView() override;

    CBaseView(const CBaseView&) = delete;
    CBaseView& operator=(const CBaseView&) = delete;

    // The picture as it stands; black W × Hgt pixels until something is drawn.
    const QImage& BackBuffer() const;
    // The control's client rectangle taken when the buffers were made (origin 0, 0).
    const QRect& ClientRect() const { return m_rcClient; }
    const QFont& StatusFont() const { return m_statusFont; }
    // The control the view draws for; null before the buffers are made.
    QWidget* Control() const { return m_pControl; }

    // The status font: Tahoma, 48 pixels from the top of its tallest letter to the bottom of its
    // lowest, weight 900, italic — or the closest typeface installed, sized to the same height.
    static QFont MakeStatusFont();

    // The surface the view puts its pixels through; null where it paints the usual way.
    const CDirectSurface* Surface() const { return m_surface.get(); }
    // Null while the view puts its pixels itself, so Qt makes no painter for it.
    QPaintEngine* paintEngine() const override;

protected:
    // Stores the parent, finds the control `controlId` below it, takes its client rectangle and
    // makes the black back buffer and the status font. False when there is no such control.
    [[nodiscard]] bool CreateBuffers(QWidget* parent, int controlId);

    // Copies the back buffer to the screen.
    void paintEvent(QPaintEvent* event) override;
    // A new native window or a new scale: see FollowNativeWindow.
    [[nodiscard]] bool event(QEvent* event) override;
    // Keeps the surface on the view's present native window at its present scale: after either
    // changed, a new surface (or the usual painting, where the new one cannot be served) takes the
    // whole picture again. Cheap when nothing changed; called before anything goes to the surface.
    void FollowNativeWindow();
    void resizeEvent(QResizeEvent* event) override;
    // A view whose screen is composed elsewhere may leave the back buffer behind; it brings it up
    // to date here, before anyone reads it.
    virtual void CatchUpBackBuffer() {}
    // The back buffer changed where the screen was not told, or the server lost its copy: the next
    // paint or hand-over puts all of it.
    void MarkScreenStale()
    {
        m_bScreenStale = true;
        ScreenWentStale();
    }
    // Whatever else a view keeps on the server must go to it again.
    virtual void ScreenWentStale() {}

    std::unique_ptr<CDirectSurface> m_surface;
    bool m_bScreenStale = true;
    // The view draws through a surface wherever one can be had (set once the buffers are made).
    bool m_bWantsSurface = false;
    bool m_bAttaching = false;
    // The native window and scale the surface was last made for (or refused for).
    WId m_attachedWindow = 0;
    qreal m_attachedScale = 0;

    QWidget* m_pParent = nullptr;
    QWidget* m_pControl = nullptr;
    QRect m_rcClient;
    QImage m_backBuffer;
    QFont m_statusFont;
    QColor m_clrBackground = Qt::black;
    // Grey that reads on the black (about 6:1; the status is large text, and must not outshine the trace).
    QColor m_clrText = QColor(0x8a, 0x8a, 0x8a);
};

} // namespace tesmira::display
