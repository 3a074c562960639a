#pragma once
// The WAV file a command reads: opened with a message that says which check refused it, and
// looked at for what it holds, so that every command tells about a truncated or empty file alike.

#include "audio/CWaveFileReader.h"

#include <ostream>
#include <string>

namespace tesmira::cli
{

// Opens `path`; on failure writes "<prefix><why>" (naming the path) to `err` and returns false.
[[nodiscard]] bool OpenInputWave(audio::CWaveFileReader& reader, const std::string& path,
                                 const std::string& prefix, std::ostream& err);

// Whether the open file holds at least one whole frame of sample data. Writes to `err` that a
// truncated file is truncated (and how much of it is there), and why a file without a whole frame
// cannot be used; returns false for the latter.
[[nodiscard]] bool CheckInputWaveData(const audio::CWaveFileReader& reader, const std::string& path,
                                      const std::string& prefix, std::ostream& err);

} // namespace tesmira::cli
