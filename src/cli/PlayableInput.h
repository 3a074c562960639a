#pragma once
// The file `tesmira play` hands to the engine: a WAV file that plays as it is stored is played
// itself; any other file that can be decoded, and an MP3 file, are first converted the way the window
// converts them (libsndfile, the MP3 converter) into a PCM WAV in a private temporary folder
// (PlayFolder), which goes when this object goes. A file nothing can decode is refused before any
// device is opened. The MP3 converter is the one beside the tool's own program, else the one on the
// PATH: never one a settings file names.

#include "cli/PlayFolder.h"

#include <memory>
#include <ostream>
#include <string>

namespace tesmira::cli
{

class PlayableInput
{
public:
    PlayableInput();
    ~PlayableInput();
    PlayableInput(const PlayableInput&) = delete;
    PlayableInput& operator=(const PlayableInput&) = delete;

    // Makes `path` playable; on false a line "<prefix><why>" is on `err`. Ctrl-C, SIGTERM or SIGHUP
    // cancel a conversion under way.
    bool Prepare(const std::string& path, const std::string& prefix, std::ostream& err);
    // The WAV file to play: `path` itself or the converted copy.
    const std::string& PlayPath() const { return m_strPlayPath; }

private:
    bool MakeFolder(const std::string& prefix, std::ostream& err);

    std::unique_ptr<PlayFolder> m_pFolder;
    std::string m_strPlayPath;
};

} // namespace tesmira::cli

namespace tesmira::cli
{
// The folder of the tool's own program, with its separator: where an MP3 converter installed with it
// lies.
std::string ToolProgramFolder();
} // namespace tesmira::cli
