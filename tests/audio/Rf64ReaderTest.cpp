// RF64 and BW64 files: the form type, the ds64 chunk's sizes in place of 0xFFFFFFFF, and files whose
// ds64 chunk is missing or lies.

#include "WavBytes.h"

#include "TestSandbox.h"
#include "audio/CWaveFileReader.h"

#include <gtest/gtest.h>

namespace tesmira::test
{
namespace
{
namespace fs = std::filesystem;

// "<form>" + 0xFFFFFFFF + "WAVE" + ds64 (RIFF size, data size, sample count) + the chunks.
Bytes Wave64(const char* form, std::uint64_t riffSize, std::uint64_t dataSize, std::initializer_list<Bytes> chunks)
{
    Bytes file(form, form + 4);
    Append32(file, 0xFFFFFFFFu);
    for (char c : std::string("WAVE"))
        file.push_back(static_cast<std::uint8_t>(c));
    Bytes ds64;
    for (std::uint64_t value : {riffSize, dataSize, dataSize / 2})
    {
        Append32(ds64, static_cast<std::uint32_t>(value));
        Append32(ds64, static_cast<std::uint32_t>(value >> 32));
    }
    Append32(ds64, 0);
    const Bytes ds64Chunk = Chunk("ds64", ds64);
    file.insert(file.end(), ds64Chunk.begin(), ds64Chunk.end());
    for (const Bytes& chunk : chunks)
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

TEST(Rf64Reader, SizesComeFromTheDs64ChunkForBothForms)
{
    TestSandbox sandbox;
    const Bytes data = Pattern(1000);
    const Bytes format = Chunk("fmt ", FormatBody(1, 1, 16000, 32000, 2, 16));
    for (const char* form : {"RF64", "BW64"})
    {
        SCOPED_TRACE(form);
        const fs::path path = sandbox.Root() / (std::string(form) + ".wav");
        // A LIST chunk before the data: the walk steps over it by its own size.
        const std::uint64_t riffSize = 4 + 36 + format.size() + 12 + 8 + data.size();
        WriteBytes(path, Wave64(form, riffSize, data.size(),
                                {format, Chunk("LIST", Pattern(4)), ChunkWithSize("data", 0xFFFFFFFFu, data)}));
        audio::CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.string())) << reader.DescribeOpenError(path.string());
        EXPECT_TRUE(reader.Is64BitForm());
        EXPECT_EQ(reader.DataSize(), 1000u);
        EXPECT_EQ(reader.TrueDataSize(), 1000u);
        EXPECT_EQ(reader.Duration(), 31u);
        Bytes read(2000);
        read.resize(reader.Read(read.data(), 2000));
        EXPECT_EQ(read, data);
    }
}

TEST(Rf64Reader, MissingOrLyingDs64IsRefusedOrEndsAtTheFile)
{
    TestSandbox sandbox;
    const fs::path path = sandbox.Root() / "bad.wav";
    const Bytes format = Chunk("fmt ", FormatBody(1, 1, 16000, 32000, 2, 16));
    audio::CWaveFileReader reader;

    // No ds64 chunk where it must be.
    Bytes noDs64 = RiffWave({format, Chunk("data", Pattern(100))});
    noDs64[0] = 'R', noDs64[1] = 'F', noDs64[2] = '6', noDs64[3] = '4';
    WriteBytes(path, noDs64);
    EXPECT_FALSE(reader.Open(path.string()));
    EXPECT_EQ(reader.OpenError(), audio::WaveOpenError::NotRiffWave);

    // Sizes near 2^64: a data chunk before the format chunk whose size, added to its offset, would
    // wrap around and send the walk back to the start. The walk ends at the file instead.
    for (std::uint64_t lie : {~std::uint64_t{0}, ~std::uint64_t{0} - 15, std::uint64_t{1} << 63})
    {
        SCOPED_TRACE(lie);
        WriteBytes(path, Wave64("RF64", ~std::uint64_t{0}, lie,
                                {ChunkWithSize("data", 0xFFFFFFFFu, Pattern(100)), format}));
        EXPECT_FALSE(reader.Open(path.string()));
        EXPECT_EQ(reader.OpenError(), audio::WaveOpenError::NoFormatChunk);
    }

    // The format first: the file opens, its data is what the file holds.
    WriteBytes(path, Wave64("RF64", ~std::uint64_t{0}, ~std::uint64_t{0},
                            {format, ChunkWithSize("data", 0xFFFFFFFFu, Pattern(100))}));
    ASSERT_TRUE(reader.Open(path.string()));
    EXPECT_TRUE(reader.IsTruncated());
    EXPECT_EQ(reader.DataSize(), 100u);
}

} // namespace
} // namespace tesmira::test
