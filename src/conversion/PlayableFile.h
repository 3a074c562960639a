#pragma once
// How any file comes to play, decided by its content: a WAV that plays as it is stored, a file that
// libsndfile decodes first (a WAV of another codec, FLAC, Ogg Vorbis, Opus), an MP3 for the
// converter, or a file nothing here plays, refused with its kind named. The window's Open and
// `tesmira play` both ask this before anything is loaded or any device opened.

#include "SoundFileKind.h"
#include "WavDecoder.h"

#include <memory>
#include <string>

namespace tesmira::conversion
{

enum class PlayRoute
{
    AsStored,   // plain PCM or 32-bit float WAV: the player reads the file itself
    Decode,     // decoded to a PCM WAV first by libsndfile (`decoder` is open on the file)
    Mp3,        // converted to a PCM WAV by the MP3 converter
    CannotPlay, // `refusal` says why, naming the file and what it is
};

struct PlayableFile
{
    PlayRoute route = PlayRoute::CannotPlay;
    // What the first bytes say (Other also for a file that could not be read).
    SoundFileKind kind = SoundFileKind::Other;
    // "<path> is an MPEG-4 audio file (M4A/AAC), which this program cannot play", or the WAV
    // reader's reason for a WAV it cannot read.
    std::string refusal;
    std::unique_ptr<WavDecoder> decoder;
};

PlayableFile ExaminePlayableFile(const std::string& path);

// Whether `path` plays from a PCM WAV made from it (decoded or converted), by its content.
[[nodiscard]] bool NeedsConversion(const std::string& path);

} // namespace tesmira::conversion
