#pragma once
// tesmira enhance IN.wav OUT.wav [--agc] and tesmira harmonic IN.wav OUT.wav: the speech
// enhancement run over a WAV file, block by block as the audio threads run it, into a new file of
// the same format.

#include <ostream>
#include <string>

namespace tesmira::cli
{

enum class EnhanceMode
{
    NoiseReduction,        // Apply without gain control
    NoiseReductionWithAgc, // Apply with gain control
    Harmonic               // HarmonicFilter enabled
};

// Processes `in` into `out` and returns an exit status (ExitStatus.h). Refuses (status 1, a message
// on `err`) what the enhancement cannot take: a file that does not open as WAV, samples that are not
// 16-bit PCM, a rate the algorithm does not work at, a file without a whole frame of data (a
// truncated file is processed as far as it goes, with a note on `err`), an OUT that exists but is
// not a regular file. OUT appears only when it is complete: the data goes to a temporary file next
// to it (platform/files/PendingFile.h), renamed over OUT at the end; on any failure OUT is left as it was
// and the temporary is removed. With `progress` set, the share done is shown on `err` as the work
// goes on.
int EnhanceWaveFile(const std::string& in, const std::string& out, EnhanceMode mode,
                    const std::string& commandName, std::ostream& err, bool progress);

} // namespace tesmira::cli
