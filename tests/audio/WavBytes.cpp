/*
 * Puts WAV files together from small pieces: integers are appended low byte first, chunks are
 * built from them, and chunks are joined into a RIFF file in memory. Size fields can be given
 * apart from the real length, which lets a test build a header that contradicts its data. Other
 * functions write and read whole files, patch bytes in place, or make a huge file by writing only
 * its header and then extending it.
 */
#include "WavBytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tesmira::test
{

void Append16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The checked access throws std::out_of_range when fewer than four bytes are left at the offset.
// Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
std::uint32_t Read32At(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) |
           (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8) |
           (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

Bytes ChunkWithSize(const std::string& id, std::uint32_t sizeField, const Bytes& body)
{
    Bytes out(id.begin(), id.end());
    Append32(out, sizeField);
    out.insert(out.end(), body.begin(), body.end());
    // The pad byte is not counted in the size field: a body of 3 bytes makes a chunk of 4 + 4 + 3
    // + 1 = 12 bytes.
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes Chunk(const std::string& id, const Bytes& body)
{
    return ChunkWithSize(id, static_cast<std::uint32_t>(body.size()), body);
}

// The values are written as given, with no check that they agree, so a test can describe an
// impossible format. Without a tail the body is 16 bytes.
Bytes FormatBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avgBytes,
                 std::uint16_t blockAlign, std::uint16_t bits, const Bytes& tail)
{
    Bytes out;
    Append16(out, tag);
    Append16(out, channels);
    Append32(out, rate);
    Append32(out, avgBytes);
    Append16(out, blockAlign);
    Append16(out, bits);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

Bytes RiffWave(std::initializer_list<Bytes> chunks)
{
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes out{'R', 'I', 'F', 'F'};
    Append32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Pattern(std::size_t count, std::size_t start)
{
    Bytes out(count);
    // `start` continues an earlier pattern: a count of 3 from 250 gives 250, 0, 1.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((start + i) % 251);
    return out;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty result, just as an empty file does.
Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace tesmira::test

namespace tesmira::test
{

void WriteBytesAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes)
{
    // Opening for reading as well as writing keeps the existing content, where writing alone would
    // empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint64_t WriteSparseWave(const std::filesystem::path& path, bool rf64, std::uint16_t channels,
                              std::uint32_t rate, std::uint16_t bits, std::uint64_t dataBytes,
                              std::uint32_t headerDataSize)
{
    // The bits are rounded up to whole bytes: two channels of 12 bits take 2 * 2 = 4 bytes per
    // frame.
    const auto align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    const Bytes format = Chunk("fmt ", FormatBody(1, channels, rate, rate * align, align, bits));
    Bytes file;
    for (char c : std::string(rf64 ? "RF64" : "RIFF"))
        file.push_back(static_cast<std::uint8_t>(c));
    // Adds up what follows the size field: "WAVE", the ds64 chunk if there is one (8 bytes of
    // header and 28 of body), the format chunk, the data chunk's header and the data.
    const std::uint64_t riffSize = 4 + (rf64 ? 8 + 28 : 0) + format.size() + 8 + dataBytes;
    Append32(file,
             rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::min<std::uint64_t>(riffSize, 0xFFFFFFFFu)));
    for (char c : std::string("WAVE"))
        file.push_back(static_cast<std::uint8_t>(c));
    if (rf64)
    {
        // Three 64-bit values, low half first, and a 32-bit zero make 28 bytes, the number counted
        // in riffSize above. The two must change together.
        Bytes ds64;
        for (std::uint64_t value : {riffSize, dataBytes, dataBytes / align})
        {
            Append32(ds64, static_cast<std::uint32_t>(value));
            Append32(ds64, static_cast<std::uint32_t>(value >> 32));
        }
        Append32(ds64, 0);
        const Bytes chunk = Chunk("ds64", ds64);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    file.insert(file.end(), format.begin(), format.end());
    const Bytes data = ChunkWithSize("data", rf64 ? 0xFFFFFFFFu : headerDataSize, {});
    file.insert(file.end(), data.begin(), data.end());
    WriteBytes(path, file);
    // Extending the file after the header is written adds the data without storing it. The
    // header's length is then the data offset: 44 for RIFF, and 80 for RF64 with its 36 bytes of
    // ds64.
    std::filesystem::resize_file(path, file.size() + dataBytes);
    return file.size();
}

} // namespace tesmira::test
