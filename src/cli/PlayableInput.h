#pragma once
// The file `tesmira play` hands to the engine: a WAV file that plays as it is stored is played
// itself; any other file that can be decoded, and an MP3 file, are first converted the way the window
// converts them (libsndfile, the MP3 converter) into a PCM WAV in a private temporary folder
// (PlayFolder), which goes when this object goes. A file nothing can decode is refused before any
// device is opened. The MP3 converter is the one beside the tool's own program, else the one on the
// PATH: never one a settings file names.

#include "cli/PlayFolder.h"
#include "conversion/ConversionRun.h"

#include <memory>
#include <ostream>
#include <string>

class QCoreApplication;

namespace tesmira::audio
{
class GrowingWave;
}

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
    [[nodiscard]] bool Prepare(const std::string& path, const std::string& prefix, std::ostream& err);
    // The WAV file to play: `path` itself or the converted copy.
    const std::string& PlayPath() const { return m_strPlayPath; }
    // An MP3 plays as soon as its first second is decoded: while the converter goes on, the file as
    // it grows (for CRecUtilAudio::SetGrowingPlayback); null otherwise.
    std::shared_ptr<audio::GrowingWave> Growing() const;
    // Lets the converter's run go on (its events); true once it has failed, the reason then told on
    // `err` (once). To be called every little while during the playback.
    [[nodiscard]] bool DecodingFailed(std::ostream& err);

private:
    [[nodiscard]] bool MakeFolder(const std::string& prefix, std::ostream& err);
    conversion::ConversionResult RunWithProgress(conversion::ConversionRun& run, const std::string& what,
                                                 bool untilPlayable);
    // What a run that did not convert says; false for one that converted.
    [[nodiscard]] bool TellFailure(const conversion::ConversionResult& result, std::ostream& err) const;

    std::unique_ptr<QCoreApplication> m_pApplication;
    std::unique_ptr<PlayFolder> m_pFolder;
    std::string m_strPlayPath;
    std::string m_strSource;
    std::string m_strPrefix;
    // Declared last: the converter is stopped and its temporary removed before the folder goes.
    std::unique_ptr<conversion::ConversionRun> m_pRun;
    bool m_bFailureTold = false;
};

} // namespace tesmira::cli

namespace tesmira::cli
{
// The folder of the tool's own program, with its separator: where an MP3 converter installed with it
// lies.
std::string ToolProgramFolder();
} // namespace tesmira::cli
