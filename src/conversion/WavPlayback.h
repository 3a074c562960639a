#pragma once
// How a WAV file comes to play: as it is stored, decoded to PCM first, or not at all. The window and
// the tesmira tool ask this before a file is loaded or played, so that a file nothing can decode is
// refused with its format named before any device is opened.

#include "WavDecoder.h"

#include <memory>
#include <string>

namespace tesmira::conversion
{

enum class WavRoute
{
    AsStored,   // plain PCM or 32-bit float: the player reads the file itself
    Decode,     // another codec that libsndfile decodes: decoded to a PCM WAV first
    CannotPlay, // a format nothing here decodes
    NotWav,     // the WAV reader refused the file
};

struct WavPlayback
{
    WavRoute route = WavRoute::NotWav;
    // CannotPlay: "<path>: format 0x1234 (unknown) cannot be played"; NotWav: the WAV
    // reader's reason.
    std::string refusal;
    // Decode: the decoder, open on the file.
    std::unique_ptr<WavDecoder> decoder;
};

WavPlayback ExamineWavForPlayback(const std::string& path);

} // namespace tesmira::conversion
