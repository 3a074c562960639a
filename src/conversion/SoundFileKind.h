#pragma once
// What a file is by its first bytes, whatever its name says: a dictaphone's "MEETING.MP3", an MP3
// named ".wav" and a WAV named ".mp3" are told apart by their content. A pure function of the bytes,
// so the rules can be tested with tables; the window and the tesmira tool decide through it alike.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tesmira::conversion
{

enum class SoundFileKind
{
    Empty,
    RiffWave, // "RIFF", "RF64" or "BW64" with form type "WAVE"
    Flac,     // "fLaC"
    Ogg,      // "OggS": Vorbis, Opus, FLAC in Ogg
    Mpeg4,    // an ISO media file ("ftyp" at 4): M4A, AAC in MP4, ALAC
    Asf,      // Windows Media (WMA)
    AdtsAac,  // a raw AAC stream
    Other,    // anything else: an MP3 (found by its frames), another libsndfile format, or no sound
};

// The kind of file whose first `size` bytes are at `head` (16 are enough; fewer at a short file's end).
SoundFileKind KindOfContent(const std::uint8_t* head, std::size_t size);

// How a user knows a kind that cannot be played: "an MPEG-4 audio file (M4A/AAC)"; empty for the
// kinds that may play.
std::string UnplayableKindText(SoundFileKind kind);

} // namespace tesmira::conversion
