#pragma once
// tesmira record OUT.wav --device NAME [--seconds S] [--nr] [--agc] [--at-playback] [--far-end[=SPEAKER]]
//
// Records 16000 Hz mono 16-bit sound from the capture device of exactly that product name through
// the engine's capture thread, the same code the window runs, until the recording holds S seconds
// of sound (counted from the samples taken, in whole blocks) or until Ctrl-C/SIGTERM; the file is
// finished either way. --nr/--agc apply the enhancement while recording (--at-playback leaves it
// for playback, so the file keeps the untouched sound). Messages the window would show in a box go
// to stderr. --far-end mixes in what the playback device SPEAKER plays (without a name: the playback
// device of the --device name, the speakerphone's own loudspeaker); a far end that cannot be recorded
// fails the command before anything is recorded. Exit status 0 on success, 1 on a failure the engine reports,
// 2 on a usage error.

#include "cli/CommandContext.h"

#include <string>
#include <vector>

namespace tesmira::cli
{

int RunRecordCommand(CommandContext& context, const std::vector<std::string>& args);

} // namespace tesmira::cli
