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

inline std::uint16_t Get16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t Get32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

inline void Put32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace tesmira::audio::riff
