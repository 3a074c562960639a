#pragma once
// Decodes a sound file that does not play as it is stored (a WAV of A-law, mu-law, IMA and Microsoft
// ADPCM, GSM 6.10, 64-bit float, ...; FLAC, Ogg Vorbis, Opus) into a PCM WAV file that the player
// takes as it is, with the source's channels and rate. libsndfile does the decoding. The output's samples:
// 32-bit float for a float source, 24- or 32-bit for sources that hold that much, 16-bit for every other
// codec.

#include "audio/PcmFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tesmira::conversion
{

class WavDecoder
{
public:
    enum class Outcome
    {
        Decoded,
        Cancelled,
        Failed,
    };

    WavDecoder();
    ~WavDecoder();
    WavDecoder(const WavDecoder&) = delete;
    WavDecoder& operator=(const WavDecoder&) = delete;

    // Opens `path` (a regular file only: nothing waits on a FIFO or a device) for decoding. False
    // when libsndfile cannot decode it; Error() then has libsndfile's reason.
    [[nodiscard]] bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }

    // Sample frames of the source (per channel), and the PCM format the output is written in.
    std::int64_t Frames() const { return m_nFrames; }
    const audio::PcmFormat& OutputFormat() const { return m_outputFormat; }
    // The source's kind in a user's words: "FLAC", "Ogg Vorbis", "Opus", "MP3", "WAV".
    const std::string& SourceFormatName() const { return m_sourceFormatName; }

    // Writes the decoded samples as a WAV file at `outputPath` (the caller's exclusive temporary).
    // `cancel` is looked at between pieces; `progress` hears the percentage done whenever it changes.
    Outcome DecodeTo(const std::string& outputPath, const std::atomic<bool>& cancel,
                     const std::function<void(int percent)>& progress);

private:
    struct Source;
    std::unique_ptr<Source> m_pSource;
    std::int64_t m_nFrames = 0;
    std::int64_t m_nFrameLimit = -1; // frames the file holds where libsndfile would decode more
    audio::PcmFormat m_outputFormat;
    std::string m_sourceFormatName;
    std::string m_error;
};

} // namespace tesmira::conversion
