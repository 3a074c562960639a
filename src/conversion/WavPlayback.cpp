/*
 * Decides how a WAV file will be played by trying the routes in turn: the reader opens it, its
 * format is tested for direct playback, and only then is libsndfile asked. An opened decoder is
 * handed to the caller, who need not open the file again.
 */
#include "WavPlayback.h"

#include "audio/CWaveFileReader.h"
#include "audio/PlaybackFormat.h"
#include "audio/WaveFormatNames.h"

namespace tesmira::conversion
{

WavPlayback ExamineWavForPlayback(const std::string& path)
{
    WavPlayback playback;
    audio::CWaveFileReader reader;
    if (!reader.Open(path))
    {
        // The route keeps its default, NotWav.
        playback.refusal = reader.DescribeOpenError(path);
        return playback;
    }
    if (audio::PlaysAsStored(reader))
    {
        playback.route = WavRoute::AsStored;
        return playback;
    }
    auto decoder = std::make_unique<WavDecoder>();
    if (!decoder->Open(path))
    {
        playback.route = WavRoute::CannotPlay;
        // The refusal is built from the reader, which knows the format; the decoder's own error
        // text is not passed on.
        playback.refusal = audio::CannotPlayText(path, reader);
        return playback;
    }
    playback.route = WavRoute::Decode;
    playback.decoder = std::move(decoder);
    return playback;
}

} // namespace tesmira::conversion
