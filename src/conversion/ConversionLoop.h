#pragma once
// Runs a conversion to its end on the calling thread's own event loop, for a caller without a
// window (the tesmira tool). A QCoreApplication must exist.

#include "ConversionRun.h"

#include <functional>

namespace tesmira::conversion
{

// Starts `run` and returns its result once it has ended. `progress` hears each percentage reported;
// `stopRequested` is asked every 50 ms and cancels the run when it says so.
// With `untilPlayable` it returns as soon as a growing output can start playing; the run then goes
// on, and its result is not known yet (run.IsEnded() is false).
ConversionResult RunConversionToEnd(ConversionRun& run, const std::function<void(int percent)>& progress,
                                    const std::function<bool()>& stopRequested, bool untilPlayable = false);

} // namespace tesmira::conversion
