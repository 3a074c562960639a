#pragma once
// The texts that tell the user why a recording's file could not be opened or stopped taking data,
// shared by the engine and the capture thread (the window shows them, the tool prints them).

#include "audio/CWaveFileWriter.h"

#include <string>

namespace tesmira::audio
{

// "Unable to open file: PATH" with the reason: "(permission denied)", the target is not a regular
// file, a symbolic link is in its place.
std::string RecordingOpenFailureText(const std::string& file, const CWaveFileWriter& writer);
// The size limit of the WAV format names that limit; any other failure (a full disk, a file size
// limit of the system, an I/O error) gets the one write-failure text, the reason after the file.
std::string RecordingWriteFailureText(const std::string& file, const CWaveFileWriter& writer);

} // namespace tesmira::audio
