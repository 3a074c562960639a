#pragma once
// Builds WAV files byte by byte for the reader and writer tests, so each test shows the exact layout
// it is about.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace tesmira::test
{

using Bytes = std::vector<std::uint8_t>;

void Append16(Bytes& out, std::uint16_t value);
void Append32(Bytes& out, std::uint32_t value);
std::uint32_t Read32At(const Bytes& bytes, std::size_t offset);

// One chunk: identifier, size field (the body's length unless given), body, and a pad byte when
// the body's length is odd.
Bytes Chunk(const std::string& id, const Bytes& body);
Bytes ChunkWithSize(const std::string& id, std::uint32_t sizeField, const Bytes& body);
// The body of a format chunk: the six PCM fields, then `tail` (extra size and extra bytes, if any).
Bytes FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avgBytes,
                 std::uint16_t blockAlign, std::uint16_t bits, const Bytes& tail = {});
// "RIFF" + size + "WAVE" + the chunks; the size counts everything after the size field.
Bytes RiffWave(std::initializer_list<Bytes> chunks);
// Bytes 0, 1, 2, ... wrapping at 251 (a prime, so a shifted read never matches by accident).
Bytes Pattern(std::size_t count, std::size_t start = 0);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
// Overwrites `bytes` at `offset` of an existing file (a marker inside a sparse file's data).
void WriteBytesAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes);

// A sparse PCM WAV file holding `dataBytes` of data that are never written (they read as zeros): an
// RF64 file with its ds64 chunk when `rf64`, else a plain RIFF file whose data size field says
// `headerDataSize`. Returns the file offset of the first data byte.
std::uint64_t WriteSparseWave(const std::filesystem::path& path, bool rf64, std::uint16_t channels,
                              std::uint32_t rate, std::uint16_t bits, std::uint64_t dataBytes,
                              std::uint32_t headerDataSize = 0);
Bytes ReadBytes(const std::filesystem::path& path);

} // namespace tesmira::test
