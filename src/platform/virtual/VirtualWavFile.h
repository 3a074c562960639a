#pragma once
// The little WAV handling the virtual devices need: read the samples of a PCM WAV file that a
// capture device delivers, and write what a playback device plays. The platform layer keeps its
// own minimal code here because it sits below the audio layer's WAV reader and writer.

#include "platform/WaveDeviceFormat.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tesmira::platform
{

// Reads the format and the whole sample data of a RIFF WAVE PCM file (chunks in any order).
// False with a reason in `error` when the file is missing, not PCM WAVE or has no data chunk.
[[nodiscard]] bool ReadPcmWavFile(const std::string& path, WaveDeviceFormat& format, std::vector<char>& data,
                                  std::string& error);

class VirtualWavWriter
{
public:
    VirtualWavWriter() = default;
    ~VirtualWavWriter();

    VirtualWavWriter(const VirtualWavWriter&) = delete;
    VirtualWavWriter& operator=(const VirtualWavWriter&) = delete;

    // Creates (or empties) the file and writes a header for `format` with empty data (format tag 3
    // for float samples, else 1).
    [[nodiscard]] bool Create(const std::string& path, const WaveDeviceFormat& format);
    [[nodiscard]] bool Append(const char* data, std::size_t bytes);
    // Puts the sizes into the header and closes the file. Done by the destructor too.
    void Close();

private:
    void WriteSizes();

    std::FILE* m_file = nullptr;
    std::uint32_t m_nDataBytes = 0;
};

} // namespace tesmira::platform
