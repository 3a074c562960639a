#pragma once
// The oscilloscope view of the main window: a black area with three dark-green grid lines, the
// transport status in large grey letters and a bright-green min/max trace of the latest samples
// that scrolls from right to left as blocks arrive.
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

#include <QPen>
#include <QPolygon>
#include <QString>

#include <cstdint>
#include <memory>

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
    bool Create(QWidget* parent, int controlId);
    // Sets the samples that span the full width and flattens the trace.
    void Reset(int samplesPerScreen);
    // With samples (and a point array, and count ≥ 0): scrolls them into the trace, redraws the
    // back buffer with `status` and shows it at once. A sample of −32768 is rewritten as −32767.
    // Without samples: redraws the status with no trace and flattens the trace; the new picture
    // reaches the screen at the next paint.
    void Update(std::int16_t* samples, int count, const QString& status);
    // Repaints the control from the back buffer (the window's paint handler calls it).
    void PaintFromParent();

    // The trace's arithmetic; null before Create.
    const COscTrace* Trace() const { return m_trace.get(); }
    // How many times the back buffer was copied to the screen at once (each Present).
    int PresentCount() const { return m_nPresents; }

private:
    void ClearBuffer();
    void DrawGrid();
    void ShowStatus(const QString& status);
    void BuildTrace(std::int16_t* samples, int count);
    void DrawTrace();
    void Present();

    QPen m_penGrid;
    QPen m_penTrace;
    std::unique_ptr<COscTrace> m_trace;
    QPolygon m_polyline;
    int m_nPresents = 0;
};

} // namespace tesmira::display
