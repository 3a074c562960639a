#pragma once
// A decoding that goes on behind the playback of its file: the run (which owns the converter and the
// temporary), its progress dialog beside the window, and what was loaded before, which comes back
// when the decoding is cancelled or fails.

#include "conversion/ConversionRun.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <functional>
#include <memory>
#include <string>

namespace tesmira::ui
{

struct StreamingDecode
{
    StreamingDecode() = default;
    ~StreamingDecode() { delete dialog.data(); }
    StreamingDecode(const StreamingDecode&) = delete;
    StreamingDecode& operator=(const StreamingDecode&) = delete;

    std::unique_ptr<conversion::ConversionRun> run;
    QPointer<QProgressDialog> dialog;
    QElapsedTimer took;
    std::string source;
    std::string target;
    // The dialog's text ("Opening MP3…"), and what a failure shows.
    QString label;
    std::function<void(const conversion::ConversionResult&)> tellFailure;
    std::string loadedBefore;
    std::string playbackWavBefore;
};

} // namespace tesmira::ui
