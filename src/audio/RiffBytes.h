#pragma once
// Little-endian fields and chunk identifiers of RIFF files, shared by the WAV reader and writer.

#include <cstdint>

namespace tesmira::audio::riff
{

constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

inline constexpr std::uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
inline constexpr std::uint32_t kWave = FourCC('W', 'A', 'V', 'E');
inline constexpr std::uint32_t kFmt = FourCC('f', 'm', 't', ' ');
inline constexpr std::uint32_t kData = FourCC('d', 'a', 't', 'a');
// The 64-bit forms (EBU RF64, ITU BW64): the RIFF and data sizes read 0xFFFFFFFF and the real ones
// are in a "ds64" chunk right after the form type.
inline constexpr std::uint32_t kRf64 = FourCC('R', 'F', '6', '4');
inline constexpr std::uint32_t kBw64 = FourCC('B', 'W', '6', '4');
inline constexpr std::uint32_t kDs64 = FourCC('d', 's', '6', '4');
inline constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu;

inline std::uint16_t Get16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t Get32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

inline std::uint64_t Get64(const std::uint8_t* in)
{
    return static_cast<std::uint64_t>(Get32(in)) | (static_cast<std::uint64_t>(Get32(in + 4)) << 32);
}

inline void Put32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace tesmira::audio::riff
