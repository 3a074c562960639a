#pragma once
// The oscilloscope view of the main window: a black area with three dark-green grid lines, the
// transport status in large grey letters and a bright-green min/max trace of the latest samples
// that scrolls from right to left as blocks arrive. The status stands over the trace, ringed in
// black, so a loud trace never hides it; its grey reads against the black (4.5:1 at least), and it
// moves left (or shrinks) as far as it takes to fit.
//
// A block costs little: the grid and the status text are drawn once per status into a background
// picture, and the trace is kept in a layer of its own that scrolls and strokes only its new columns.
// On X11 the X server keeps the background and the layer (one bit per pixel) and composes the view
// itself: a block sends only the layer's new columns, moves the rest within the server and shows the
// trace's rows at once; the back buffer is composed only when someone reads it. Elsewhere the back
// buffer takes the two again in the rows the trace reaches, and only those rows are painted on the
// screen, at the window's next paint.
//
// Use from the window's thread only:
//   view.Create(window, 1002);   // once; 1002 is the frame control the view takes over
//   view.show();                 // shown with its control already; harmless
//   view.Update(nullptr, 0, "Ready");
//   view.Reset(blockSize * displayTime / 2);
//   view.Update(buffer.Data(), buffer.Count(), "Recording");  // on each hand-over
//   view.PaintFromParent();      // from the window's paint handler

#include "display/CBaseView.h"
#include "display/COscTrace.h"
#include "display/CTraceLayer.h"

#include <QPen>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tesmira::display
{

class COSCView : public CBaseView
{
    Q_OBJECT
public:
    explicit COSCView(QWidget* parent = nullptr);
    ~COSCView() override;

    // Takes over control `controlId` of `parent` and makes the back buffer, pens and point array.
    // False when the control does not exist (the window cannot run without its view).
    [[nodiscard]] bool Create(QWidget* parent, int controlId);
    // Sets the samples that span the full width and flattens the trace.
    void Reset(int samplesPerScreen);
    // With samples (and a point array, and count ≥ 0): scrolls them into the trace, redraws the
    // back buffer with `status` and asks for the changed rows to be painted (they reach the screen
    // as soon as the window's thread is back in its event loop, before the next block).
    // A sample of −32768 is rewritten as −32767.
    // Without samples: redraws the status with no trace and flattens the trace; the new picture
    // reaches the screen at the next paint.
    void Update(std::int16_t* samples, int count, const QString& status);
    // Repaints the control from the back buffer (the window's paint handler calls it).
    void PaintFromParent();

    // The trace's arithmetic; null before Create.
    const COscTrace* Trace() const { return m_trace.get(); }
    // How many times the back buffer was handed to the screen (each Present).
    int PresentCount() const { return m_nPresents; }
    // The rows of the view the last Present asked to paint (empty when none).
    const QRect& PresentedRect() const { return m_rcPresented; }
    // The status the view shows ("Ready", "Recording", ...; what assistive technology is told, see
    // COscViewAccessible.h).
    const QString& Status() const { return m_strBackground; }
    // Where the status stands over the trace: set where the background wins; its bounding rectangle.
    const QImage& StatusMask() const { return m_statusMask; }
    const QRect& StatusRect() const { return m_rcStatus; }

protected:
    void CatchUpBackBuffer() override;
    void ScreenWentStale() override;

private:
    void DrawGrid(QImage& image);
    // Draws the grid and `status` into the background when it does not show them yet; true when
    // it drew.
    bool ShowStatus(const QString& status);
    void BuildTrace(std::int16_t* samples, int count);
    void DrawTrace(int scrolledColumns);
    // Back buffer rows first..last = background with the trace layer over it.
    void Compose(int first, int last);
    // The same after the layer moved by `columns`: the rows are moved alike, and only the columns
    // the layer stroked again and those where the background is not the same `columns` further
    // right are composed again.
    void ComposeScrolled(int first, int last, int columns);
    // Per background row, the columns (first, last) outside which the row is one colour.
    void FindBackgroundSpans();
    // Back buffer row y takes the background wherever the status mask is set.
    void KeepStatusOnTop(int y);
    // Rows first..last changed; `movedColumns` ≥ 0 when they are the rows before moved left by that
    // many columns with some columns composed again (ComposeScrolled), −1 when composed whole.
    void Present(int first, int last, int movedColumns);
    // The same straight into the view's window: the server composes it from the background and
    // the trace layer.
    void PutOnScreen(int movedColumns);

    QPen m_penGrid;
    QPen m_penTrace;
    std::unique_ptr<COscTrace> m_trace;
    std::unique_ptr<CTraceLayer> m_layer;
    QImage m_background;     // the grid and the status text, without the trace
    QString m_strBackground; // the status m_background shows
    QImage m_statusMask;     // white where the status (letters and their black ring) covers the trace
    QRect m_rcStatus;        // the mask's set pixels lie inside
    std::vector<std::pair<int, int>> m_backgroundSpans; // per row, see FindBackgroundSpans
    bool m_bBackground = false;
    // The surface holds m_background and the trace layer as they are (see PutOnScreen).
    bool m_bLayersOnServer = false;
    // With a surface the back buffer is composed only when read (CatchUpBackBuffer).
    bool m_bBackBufferBehind = false;
    // The back buffer's rows that may hold trace pixels (first > last: none).
    int m_nTraceTop = 0;
    int m_nTraceBottom = -1;
    QRect m_rcPresented;
    int m_nPresents = 0;
};

} // namespace tesmira::display
