#pragma once
// Where the program's files live on this desktop. Folders end with the native separator, as every
// user of these values appends file names without adding one.

#include <string>

namespace tesmira::settings
{

// The wave-files folder: <XDG data home>/Olvek/Tesmira Recording Utility/WaveFiles/
// (XDG data home is $XDG_DATA_HOME when absolute, else $HOME/.local/share). Computed once per process.
const std::string& WaveFilesFolder();
// The folder the running program file lies in, with a trailing separator. Computed once per process.
const std::string& InstallFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME when absolute, else $HOME/.config. Read afresh.
std::string ConfigHome();

// Computes the wave-files folder from the environment now (no caching); for tests and start-up.
std::string ComputeWaveFilesFolder();

} // namespace tesmira::settings
