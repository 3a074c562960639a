#pragma once
// The waveform view as assistive technology meets it: a picture named "Waveform" together with the
// transport's status it shows ("Waveform: Recording"); its value is the status alone. Each new
// status is announced (a name change), so a screen reader hears "Pause Recording" and
// "Finishing" as they appear.

class QString;
class QWidget;

namespace tesmira::display
{

// Registers the view's interface with Qt's accessibility; once per process, before views exist.
void InstallViewAccessibility();
// The view's accessible name for a status.
QString ViewAccessibleName(const QString& status);
// Tells assistive technology that `view` shows a new status.
void AnnounceViewStatus(QWidget* view);

} // namespace tesmira::display
