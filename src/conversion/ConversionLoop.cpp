/*
 * Turns the signals of a run into one blocking call: a local event loop spins until the run ends,
 * or can start playing if asked, while a 50 ms timer asks whether to cancel.
 */
#include "ConversionLoop.h"

#include <QEventLoop>
#include <QTimer>

namespace tesmira::conversion
{

ConversionResult RunConversionToEnd(ConversionRun& run, const std::function<void(int percent)>& progress,
                                    const std::function<bool()>& stopRequested, bool untilPlayable)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &run,
                     [&run, &stopRequested]
                     {
                         if (stopRequested && stopRequested())
                             run.Cancel();
                     });
    QObject::connect(&run, &ConversionRun::Progress, &loop,
                     [&progress](int percent)
                     {
                         if (progress)
                             progress(percent);
                     });
    QObject::connect(&run, &ConversionRun::Ended, &loop, &QEventLoop::quit);
    if (untilPlayable)
        QObject::connect(&run, &ConversionRun::Playable, &loop, &QEventLoop::quit);
    poll.start();
    // A stop asked for before the run began (Ctrl-C while the file was looked at) keeps it from starting.
    if (stopRequested && stopRequested())
        run.Cancel();
    run.Start();
    // Start may end the run before it returns, and a quit sent before exec is lost, so entering
    // the loop then would wait for a signal that has already passed.
    if (!run.IsEnded() && !(untilPlayable && run.IsPlayable()))
        loop.exec();
    return run.Result();
}

} // namespace tesmira::conversion
