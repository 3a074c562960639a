// RF64 and BW64 files: the form type, the ds64 chunk's sizes in place of 0xFFFFFFFF, and files whose
// ds64 chunk is missing or lies; sizes past 32 bits and the placeholder sizes of plain RIFF files.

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
Bytes Wave64(const char* form, std::uint64_t riffSize, std::uint64_t dataSize,
             std::initializer_list<Bytes> chunks)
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
        WriteBytes(path,
                   Wave64(form, riffSize, data.size(),
                          {format, Chunk("LIST", Pattern(4)), ChunkWithSize("data", 0xFFFFFFFFu, data)}));
        audio::CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.string())) << reader.DescribeOpenError(path.string());
        EXPECT_TRUE(reader.Is64BitForm());
        EXPECT_EQ(reader.DataSize(), 1000u);
        EXPECT_EQ(reader.HeaderDataSize(), 1000u);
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

// Sizes past 32 bits, and the placeholders converters write before they know the size (lame's
// decoding of a long MP3 writes 0x80000000): the data is read to the file's last whole frame, and a
// read far into it gets the bytes that are there. Sparse files: no disk is spent on the data.
TEST(Rf64Reader, SizesPast32BitsAndPlaceholderSizesReadToTheLastWholeFrame)
{
    TestSandbox sandbox;
    const fs::path path = sandbox.Root() / "long.wav";
    struct Case
    {
        const char* name;
        bool rf64;
        std::uint64_t fileData;   // bytes of data the file holds
        std::uint32_t headerSize; // plain RIFF: the data size field
        std::uint64_t plays;
        bool sizeWrong;
    };
    const std::uint64_t fiveGiB = 5ull << 30;
    const Case cases[] = {
        {"rf64 of 5 GiB", true, fiveGiB, 0, fiveGiB, false},
        {"placeholder 0x80000000, 2.5 GiB held", false, 5ull << 29, 0x80000000u, 5ull << 29, true},
        {"placeholder 0xFFFFFFFF, 5 GiB held", false, fiveGiB + 3, 0xFFFFFFFFu, fiveGiB, true},
        {"placeholder 0xFFFFFFFF, 1 MiB held", false, (1u << 20) + 1, 0xFFFFFFFFu, 1u << 20, true},
        {"placeholder 0x80000000, 1 MiB held", false, 1u << 20, 0x80000000u, 1u << 20, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::uint64_t dataOffset =
            WriteSparseWave(path, c.rf64, 2, 48000, 16, c.fileData, c.headerSize);
        const std::uint64_t markAt = c.plays / 10 * 9 / 4 * 4;
        WriteBytesAt(path, dataOffset + markAt, Pattern(64, 7));
        audio::CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.string()));
        EXPECT_EQ(reader.DataSize(), c.plays);
        EXPECT_FALSE(reader.IsTruncated());
        EXPECT_EQ(reader.DataSizeWrong(), c.sizeWrong);
        EXPECT_EQ(reader.Duration(), c.plays / 192000 * 1000 + c.plays % 192000 * 1000 / 192000);
        ASSERT_TRUE(reader.SeekData(markAt));
        Bytes read(64);
        ASSERT_EQ(reader.Read(read.data(), 64), 64u);
        EXPECT_EQ(read, Pattern(64, 7));
        EXPECT_EQ(reader.Position(), markAt + 64);
        // The end is the last whole frame: a read there gives nothing more.
        ASSERT_TRUE(reader.SeekData(c.plays - 4));
        EXPECT_EQ(reader.Read(read.data(), 64), 4u);
        EXPECT_EQ(reader.Read(read.data(), 64), 0u);
    }
}

} // namespace
} // namespace tesmira::test
