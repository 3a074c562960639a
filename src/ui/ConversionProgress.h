#pragma once
// Runs a conversion while the window's event loop goes on: the window keeps painting, and a
// window-modal progress dialog with the converter's progress and a Cancel button shows once the
// conversion has taken longer than a moment (a short one shows none). Cancel stops the converter.

#include "conversion/ConversionRun.h"

#include <QString>

class QProgressDialog;
class QWidget;

namespace tesmira::ui
{

using conversion::ConversionResult;
using conversion::ConversionRun;

class ConversionProgress
{
public:
    // How long a conversion runs before its progress dialog shows.
    static constexpr int kShowAfterMs = 500;

    // `label` is the dialog's text ("Saving as MP3…"), `caption` its title.
    ConversionProgress(QWidget* window, QString label, QString caption);

    // Starts `run` and returns when it has ended, having processed the window's events meanwhile.
    // With `untilPlayable` it returns already when the run's output can start playing (the run then
    // goes on; ConversionRun::IsPlayable).
    ConversionResult Run(ConversionRun& run, bool untilPlayable = false);

    // The dialog while a run is on and it was created (tests and screenshots look at it).
    QProgressDialog* Dialog() const { return m_dialog; }

private:
    QWidget* m_window;
    QString m_label;
    QString m_caption;
    QProgressDialog* m_dialog = nullptr;
};

} // namespace tesmira::ui
