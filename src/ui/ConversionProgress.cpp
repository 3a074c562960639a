#include "ConversionProgress.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

namespace tesmira::ui
{

ConversionProgress::ConversionProgress(QWidget* window, QString label, QString caption)
    : m_window(window), m_label(std::move(label)), m_caption(std::move(caption))
{
}

ConversionResult ConversionProgress::Run(ConversionRun& run, bool untilPlayable)
{
    QProgressDialog dialog(m_label, QStringLiteral("Cancel"), 0, 100, m_window);
    dialog.setWindowTitle(m_caption);
    dialog.setWindowModality(Qt::WindowModal);
    // The dialog is shown by the timer below, never by itself (reset stops its own show timer), and
    // stays up until the run ends or is cancelled.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.reset();
    // The bar is driven directly: the dialog's own setValue would process events from inside the
    // converter's output handler.
    auto* bar = new QProgressBar(&dialog);
    // A busy indicator until the converter's first progress report.
    bar->setRange(0, 0);
    dialog.setBar(bar);
    dialog.hide();
    m_dialog = &dialog;

    QEventLoop loop;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &dialog,
                     [&dialog, &run]
                     {
                         if (!run.IsEnded() && !run.IsCancelling())
                             dialog.show();
                     });
    QObject::connect(&run, &ConversionRun::Progress, bar,
                     [bar](int percent)
                     {
                         if (bar->maximum() != 100)
                             bar->setRange(0, 100);
                         bar->setValue(percent);
                     });
    // Cancel, the close box and the Escape key all stop the converter.
    const auto cancel = [&run, &showTimer]
    {
        showTimer.stop();
        run.Cancel();
    };
    QObject::connect(&dialog, &QProgressDialog::canceled, &run, cancel);
    QObject::connect(&dialog, &QDialog::rejected, &run, cancel);
    QObject::connect(&run, &ConversionRun::Ended, &loop, &QEventLoop::quit);
    if (untilPlayable)
        QObject::connect(&run, &ConversionRun::Playable, &loop, &QEventLoop::quit);

    showTimer.start(kShowAfterMs);
    run.Start();
    if (!run.IsEnded() && !(untilPlayable && run.IsPlayable()))
        loop.exec();
    showTimer.stop();
    m_dialog = nullptr;
    dialog.hide();
    return run.Result();
}

} // namespace tesmira::ui
