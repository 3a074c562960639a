/*
 * Checks the WAV reader against files built byte by byte, sparse files of up to about 4 GiB,
 * special files, files written by sox and a file that is still growing. Most tests store a file in
 * a sandbox, open it, compare the format, sizes and duration, then read the samples back and
 * compare them with a known pattern. The sound data is a sequence that can be regenerated from any
 * offset, so a read that starts at the wrong byte shows up as a mismatch. One reader serves many
 * opens within a test, so state left over from an earlier file would show too.
 */
#include "audio/CWaveFileReader.h"

#include "RunProgram.h"
#include "SpecialFiles.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tesmira::audio
{
namespace
{

using test::Bytes;
using test::Chunk;
using test::FormatBody;
using test::Pattern;
using test::RiffWave;

// The 16-byte format body: mono, 16000 Hz, 32000 bytes a second, 2 bytes a frame, 16 bits. With it
// the samples start at offset 44: 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data
// chunk header.
const Bytes kPcm16Format = FormatBody(1, 1, 16000, 32000, 2, 16);
// Pattern(n, from) yields the same sequence starting at `from`, so Pattern(400, 600) equals the
// last 400 of these 1000 bytes.
const Bytes kSamples = Pattern(1000);

// Members are destroyed in reverse order, so the reader goes before the sandbox that holds its
// file. Keep m_sandbox declared first.
class WaveFileReaderTest : public ::testing::Test
{
protected:
    // The default name is reused, so a later call replaces the earlier file. A test that needs
    // several files at once passes names of its own.
    std::filesystem::path Store(const Bytes& bytes, const std::string& name = "case.wav")
    {
        const auto path = m_sandbox.Root() / name;
        test::WriteBytes(path, bytes);
        return path;
    }

    // Our own layout (18-byte format chunk, data at offset 46) with a data chunk of `dataSize` bytes
    // that were never written: a sparse file whose length is `fileLength`.
    std::filesystem::path SparseFile(std::uint32_t dataSize, std::uint64_t fileLength)
    {
        Bytes header = RiffWave({Chunk("fmt ", FormatBody(1, 1, 16000, 32000, 2, 16, Bytes{0, 0})),
                                 test::ChunkWithSize("data", dataSize, {})});
        // The RIFF size leaves out the first 8 bytes of the file. It is stored little-endian in
        // bytes 4 to 7, lowest byte first.
        const std::uint32_t riffSize = static_cast<std::uint32_t>(fileLength - 8);
        for (int i = 0; i < 4; ++i)
            header[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        const auto path = Store(header, "sparse.wav");
        // Growing the file leaves a hole that reads as zeros, so gigabytes of sound cost almost no
        // disk space.
        std::filesystem::resize_file(path, fileLength);
        return path;
    }

    // Reads until Read returns 0 and keeps just the bytes each call reported, since the last piece
    // may be short: 1000 bytes in pieces of 300 arrive as 300, 300, 300 and 100. A `piece` of 0
    // would end the loop at once.
    static Bytes ReadAll(CWaveFileReader& reader, std::uint32_t piece)
    {
        Bytes all;
        Bytes buffer(piece);
        while (const std::uint32_t got = reader.Read(buffer.data(), piece))
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        return all;
    }

    test::TestSandbox m_sandbox;
    CWaveFileReader m_reader;
};

// The defaults describe plain PCM without extra bytes, so a refused layout needs no more than its
// name, its bytes and false. The name becomes part of the test's name and has to be unique and
// free of spaces and punctuation.
struct LayoutCase
{
    const char* name;
    Bytes file;
    bool opens;
    std::uint16_t tag = 1;
    std::size_t extraBytes = 0;
    Bytes data = {};
};

std::vector<LayoutCase> LayoutCases()
{
    // The extra size of 22 followed by exactly 22 bytes, which makes a format chunk of 16 + 2 + 22
    // = 40 bytes. The pattern starts at 100 so that these bytes differ from the start of the
    // samples.
    Bytes extensibleTail;
    test::Append16(extensibleTail, 22);
    const Bytes extensibleExtra = Pattern(22, 100);
    extensibleTail.insert(extensibleTail.end(), extensibleExtra.begin(), extensibleExtra.end());
    Bytes overlongTail;
    test::Append16(overlongTail, 40); // claims more extra bytes than the chunk holds
    Bytes pcmWithExtraSize;
    test::Append16(pcmWithExtraSize, 7); // PCM ignores it
    Bytes notRiff = RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)});
    notRiff[3] = 'X';
    Bytes notWave = RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)});
    notWave[8] = 'A';
    // An odd length makes the chunk take a pad byte. A reader that does not skip it would look for
    // the next chunk header one byte too early.
    const Bytes odd = Pattern(3);
    // The data chunk is appended after the RIFF size was worked out, so that size ends with the
    // format chunk.
    Bytes dataOutsideForm = RiffWave({Chunk("fmt ", kPcm16Format)});
    const Bytes dataChunk = Chunk("data", kSamples);
    dataOutsideForm.insert(dataOutsideForm.end(), dataChunk.begin(), dataChunk.end());

    // Refusal depends on the RIFF WAVE header and the format chunk: 14 bytes of format are too
    // few, as are 40 announced extra bytes that are not there. A missing data chunk is no reason
    // to refuse; such a file opens with nothing to play.
    return {
        {"EmptyFile", {}, false},
        {"ShortHeader", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, false},
        {"NotRiff", notRiff, false},
        {"NotWave", notWave, false},
        {"NoFormatChunk", RiffWave({Chunk("data", kSamples)}), false},
        {"FormatChunkTooShort", RiffWave({Chunk("fmt ", Bytes(14, 1)), Chunk("data", kSamples)}), false},
        {"Format16Bytes", RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)}), true, 1, 0,
         kSamples},
        {"Format18BytesPcmIgnoresExtraSize",
         RiffWave({Chunk("fmt ", FormatBody(1, 1, 16000, 32000, 2, 16, pcmWithExtraSize)),
                   Chunk("data", kSamples)}),
         true, 1, 0, kSamples},
        {"NonPcmWithExtraBytes",
         RiffWave({Chunk("fmt ", FormatBody(0xFFFE, 1, 16000, 32000, 2, 16, extensibleTail)),
                   Chunk("data", kSamples)}),
         true, 0xFFFE, 22, kSamples},
        {"NonPcm16ByteFormatHasNoExtra",
         RiffWave({Chunk("fmt ", FormatBody(3, 1, 16000, 64000, 4, 32)), Chunk("data", kSamples)}), true, 3,
         0, kSamples},
        {"ExtraSizeBeyondFormatChunk",
         RiffWave({Chunk("fmt ", FormatBody(0xFFFE, 1, 16000, 32000, 2, 16, overlongTail)),
                   Chunk("data", kSamples)}),
         false},
        {"DataBeforeFormat", RiffWave({Chunk("data", kSamples), Chunk("fmt ", kPcm16Format)}), true, 1, 0,
         kSamples},
        {"DataAfterList",
         RiffWave({Chunk("fmt ", kPcm16Format), Chunk("LIST", Bytes{'I', 'N', 'F', 'O'}),
                   Chunk("data", kSamples)}),
         true, 1, 0, kSamples},
        {"OddChunkPaddedBeforeData",
         RiffWave({Chunk("junk", odd), Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)}), true, 1, 0,
         kSamples},
        {"NoDataChunk", RiffWave({Chunk("fmt ", kPcm16Format), Chunk("LIST", Bytes(8, 0))}), true, 1, 0, {}},
        // A RIFF size that stops short of the file's chunks is a header never fixed: they are found.
        {"DataOutsideTheRiffForm", dataOutsideForm, true, 1, 0, kSamples},
    };
}

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class WaveFileLayout : public WaveFileReaderTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(WaveFileLayout, OpensOrRefuses)
{
    const LayoutCase& layout = GetParam();
    ASSERT_EQ(m_reader.Open(Store(layout.file).string()), layout.opens);
    if (!layout.opens)
    {
        // After a refusal the getters answer as on a closed reader, so a caller that ignores the
        // result of Open gets no samples rather than leftovers.
        EXPECT_FALSE(m_reader.IsOpen());
        EXPECT_EQ(m_reader.DataSize(), 0u);
        EXPECT_EQ(m_reader.Read(Bytes(16).data(), 16), 0u);
        return;
    }
    EXPECT_EQ(m_reader.FormatTag(), layout.tag);
    EXPECT_EQ(m_reader.Format().cbSize, layout.extraBytes);
    EXPECT_EQ(m_reader.ExtraFormatBytes().size(), layout.extraBytes);
    if (layout.extraBytes != 0)
    {
        // The expected bytes are fixed here because a single layout has extra bytes. Another one
        // with different bytes would need them in LayoutCase.
        EXPECT_EQ(m_reader.ExtraFormatBytes(), Pattern(22, 100));
    }
    EXPECT_EQ(m_reader.DataSize(), layout.data.size());
    EXPECT_EQ(m_reader.Position(), 0u);
    // 300 does not divide the 1000 bytes, so this also covers the short last piece.
    EXPECT_EQ(ReadAll(m_reader, 300), layout.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveFileLayout, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveFileReaderTest, ReadsStopAtTheEndOfTheData)
{
    // A trailing chunk after the data must never be handed out as samples.
    ASSERT_TRUE(m_reader.Open(
        Store(RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples), Chunk("LIST", Pattern(40, 7))}))
            .string()));
    // With 1000 bytes of sound, two requests for 600 give 600 and then 400. The LIST chunk that
    // follows could fill the other 200, which is what the check guards against.
    Bytes buffer(600);
    EXPECT_EQ(m_reader.Read(buffer.data(), 600), 600u);
    EXPECT_EQ(m_reader.Read(buffer.data(), 600), 400u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 400), Pattern(400, 600));
    EXPECT_EQ(m_reader.Read(buffer.data(), 600), 0u);
    EXPECT_EQ(m_reader.Read(buffer.data(), 1), 0u);
    EXPECT_EQ(m_reader.Position(), 1000u);
}

TEST_F(WaveFileReaderTest, SeekDataThenReadStartsAtTheOffset)
{
    ASSERT_TRUE(
        m_reader.Open(Store(RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)})).string()));
    // 1 and 999 fall inside a 2-byte sample and are kept as given, not rounded to a frame. 1500
    // lies past the end: the seek succeeds and the reads are empty. The final 0 shows that the
    // reader recovers from that.
    for (const std::uint32_t offset : {0u, 1u, 500u, 999u, 1000u, 1500u, 0u})
    {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(m_reader.SeekData(offset));
        EXPECT_EQ(m_reader.Position(), offset);
        // The comparison comes first because the subtraction is unsigned: 1000 - 1500 would wrap
        // to a huge length.
        const Bytes expected = offset < kSamples.size() ? Pattern(kSamples.size() - offset, offset) : Bytes{};
        EXPECT_EQ(ReadAll(m_reader, 256), expected);
    }
}

TEST_F(WaveFileReaderTest, TruncatedFileReadsEveryWholeFrameItHolds)
{
    struct Case
    {
        const char* name;
        Bytes format;
        // The expected size is this one rounded down to whole frames: 3001 bytes of 2-byte frames
        // give 3000, and 3004 bytes of 6-byte frames give 500 frames, again 3000.
        std::size_t present; // bytes of the data chunk in the file
        std::uint32_t dataSize;
    };
    const Case cases[] = {
        {"mono16", kPcm16Format, 3000, 3000},
        {"mono16CutInsideASample", kPcm16Format, 3001, 3000},
        {"stereo24CutInsideAFrame", FormatBody(1, 2, 16000, 96000, 6, 24), 3004, 3000},
        {"nothingLeft", kPcm16Format, 0, 0},
        {"oneByteOfAFrame", kPcm16Format, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The data chunk claims 4096 bytes; the file ends after `present` of them.
        const auto path = Store(RiffWave({Chunk("fmt ", c.format), Chunk("data", Pattern(4096))}));
        // The cut comes after the headers were built, so they still claim 4096 bytes. 44 is the
        // length of everything before the samples.
        std::filesystem::resize_file(path, 44 + c.present);
        ASSERT_TRUE(m_reader.Open(path.string()));
        EXPECT_TRUE(m_reader.IsTruncated());
        // The header's claim stays available beside the usable size, so a caller can tell how much
        // is missing.
        EXPECT_EQ(m_reader.HeaderDataSize(), 4096u);
        EXPECT_EQ(m_reader.DataSize(), c.dataSize);
        // Duration follows the bytes that are there, not the 4096 claimed: 3000 bytes at 32000 a
        // second are 93 ms, with the fraction dropped.
        EXPECT_EQ(m_reader.Duration(), std::uint64_t{c.dataSize} * 1000 / m_reader.AvgBytesPerSec());
        EXPECT_EQ(ReadAll(m_reader, 1024), Pattern(c.dataSize));
        EXPECT_EQ(m_reader.Position(), c.dataSize);
        // Half of 3000 is 1500, a frame boundary for both 2-byte and 6-byte frames. For an empty
        // file this is a seek to 0, which has to succeed as well.
        ASSERT_TRUE(m_reader.SeekData(c.dataSize / 2));
        EXPECT_EQ(ReadAll(m_reader, 1000), Pattern(c.dataSize - c.dataSize / 2, c.dataSize / 2));
    }

    // A whole file is not truncated, and a longer one is read only up to its data chunk's size.
    ASSERT_TRUE(
        m_reader.Open(Store(RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)})).string()));
    EXPECT_FALSE(m_reader.IsTruncated());
    EXPECT_EQ(m_reader.HeaderDataSize(), kSamples.size());
    EXPECT_EQ(m_reader.DataSize(), kSamples.size());
}

// What a recorder leaves when it dies before fixing its header: sizes of 0, or sizes a second old.
TEST_F(WaveFileReaderTest, HeaderSizesARecorderNeverFixedAreReadToTheLastWholeFrame)
{
    const Bytes samples = Pattern(2000);
    // 1000 whole frames and one byte of the next; that byte must not be played.
    const Bytes samplesAndHalf = Pattern(2001);
    // An ID3 tag: a 10-byte header whose last byte gives the length of the 10 zero bytes that
    // follow. It is no RIFF chunk, yet it must not be taken for sound.
    Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    id3.resize(20, 0);
    struct Case
    {
        const char* name;
        std::uint32_t riffSize; // what the header says; kRight: the true size
        std::uint32_t dataSize;
        Bytes body;  // the data chunk's bytes in the file
        Bytes after; // what follows them
        std::size_t plays;
        // Expected in the cases whose RIFF size is 0. The stale 1036 in SizesOfASecondAgo is not
        // reported this way, though the data size beside it is.
        bool riffWrong;
    };
    // A marker replaced below by the file's true length minus 8, which is known only once the file
    // is put together.
    constexpr std::uint32_t kRight = 0xFFFFFFFE;
    // What follows the declared data decides whether it is extended. With 1000 declared and plain
    // samples after them, all 2000 bytes play; with 1000 declared and a LIST chunk after them, the
    // size stands and the chunk is not played.
    const Case cases[] = {
        {"BothSizes0", 0, 0, samples, {}, 2000, true},
        {"DataSize0", kRight, 0, samples, {}, 2000, false},
        {"RiffSize0", 0, 2000, samples, {}, 2000, true},
        {"SizesOfASecondAgo", 36 + 1000, 1000, samples, {}, 2000, false},
        {"DataSize0CutInsideASample", 0, 0, samplesAndHalf, {}, 2000, true},
        {"RightSizesThenAChunk", kRight, 2000, samples, Chunk("LIST", Bytes{'I', 'N', 'F', 'O'}), 2000,
         false},
        {"RightSizesThenAnId3Tag", kRight, 2000, samples, id3, 2000, false},
        {"ShortDataSizeThenAChunk", kRight, 1000, Pattern(1000), Chunk("LIST", Pattern(1000)), 1000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes file = RiffWave({Chunk("fmt ", kPcm16Format), test::ChunkWithSize("data", c.dataSize, c.body)});
        if (c.body.size() % 2 == 1 && c.dataSize % 2 == 0)
            file.pop_back(); // no pad byte: the header never knew the odd length
        file.insert(file.end(), c.after.begin(), c.after.end());
        // Worked out after the trailing bytes were added, so that a right RIFF size covers them
        // too.
        const std::uint32_t riffSize =
            c.riffSize == kRight ? static_cast<std::uint32_t>(file.size() - 8) : c.riffSize;
        for (int i = 0; i < 4; ++i)
            file[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        ASSERT_TRUE(m_reader.Open(Store(file).string()));
        EXPECT_EQ(m_reader.DataSize(), c.plays);
        EXPECT_EQ(m_reader.HeaderDataSize(), c.dataSize);
        // Wrong here means too small: the file holds more sound than the header admits. Too large
        // a claim is the truncated case, which the check two lines down rules out.
        EXPECT_EQ(m_reader.DataSizeWrong(), c.plays > c.dataSize);
        EXPECT_EQ(m_reader.RiffSizeWrong(), c.riffWrong);
        EXPECT_FALSE(m_reader.IsTruncated());
        EXPECT_EQ(m_reader.Duration(), c.plays * 1000 / 32000);
        EXPECT_EQ(ReadAll(m_reader, 512), Pattern(c.plays));
        // 1000 is where the stale header ends the sound, so these reads start just beyond the
        // declared size. In the last case it is the true end and nothing follows.
        ASSERT_TRUE(m_reader.SeekData(1000));
        EXPECT_EQ(ReadAll(m_reader, 512), Pattern(c.plays - 1000, 1000));
    }
}

TEST_F(WaveFileReaderTest, FileCutShortAfterOpenHandsOutTheWholeFramesOfTheLastRead)
{
    // More data than the file's buffer holds, so the cut is met by a read of the file itself.
    const auto path = Store(RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", Pattern(100000))}));
    ASSERT_TRUE(m_reader.Open(path.string()));
    // Larger than what will be left, so a single read runs into the new end of the file.
    Bytes buffer(60000);
    // The sizes were settled at Open and reading has begun before the file shrinks, so the reader
    // still expects 100000 bytes.
    ASSERT_EQ(m_reader.Read(buffer.data(), 1024), 1024u);
    // 44 header bytes and 40001 of the data stay: the next read meets the end inside a sample.
    std::filesystem::resize_file(path, 44 + 40001);
    // 40001 - 1024 leaves 38977 bytes, an odd number; the half sample is dropped and 38976 are
    // returned. The position stops at 40000, and the next read gives 0 rather than the single byte
    // left.
    EXPECT_EQ(m_reader.Read(buffer.data(), 60000), 38976u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 38976), Pattern(38976, 1024));
    EXPECT_EQ(m_reader.Position(), 40000u);
    EXPECT_EQ(m_reader.Read(buffer.data(), 1024), 0u);
}

TEST_F(WaveFileReaderTest, DurationOfLargeAndOddFormats)
{
    struct Case
    {
        std::uint32_t avgBytes;
        std::uint32_t dataSize;
        std::uint32_t durationMs;
    };
    // 31 bytes at 32000 a second are 0.97 ms, which is cut to 0. They are also 15 and a half
    // samples, yet DataSize must still say 31: a chunk that is wholly there is not rounded to
    // frames.
    const Case cases[] = {
        {32000, 200000000, 6250000},   // 200 000 000 × 1000 does not fit in 32 bits
        {0, 64000, 0},                 // no defined duration: 0, and the file still opens
        {1, 0xFFFFFFF0u, 0xFFFFFFFFu}, // more milliseconds than 32 bits hold: saturated
        {32000, 31, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.avgBytes);
        // Only the byte rate varies. It no longer matches the other fields, which shows that
        // Duration relies on it and not on rate times frame size.
        Bytes header = RiffWave({Chunk("fmt ", FormatBody(1, 1, 16000, c.avgBytes, 2, 16)),
                                 test::ChunkWithSize("data", c.dataSize, {})});
        // The file holds the data it declares (a sparse file: nothing is written).
        const auto path = Store(header);
        // The sum needs more than 32 bits in the third case: 44 + 4294967280 is 4294967324.
        std::filesystem::resize_file(path, header.size() + c.dataSize);
        ASSERT_TRUE(m_reader.Open(path.string()));
        EXPECT_EQ(m_reader.DataSize(), c.dataSize);
        EXPECT_EQ(m_reader.Duration(), c.durationMs);
        EXPECT_EQ(m_reader.AvgBytesPerSec(), c.avgBytes);
    }
}

TEST_F(WaveFileReaderTest, FileOf4GiBOpensAndSeeksToItsEnd)
{
    // The greatest length that 32 bits can express. Taking off the 46 bytes before the samples
    // gives a data size of 4294967249, far above what a signed 32-bit offset can hold.
    constexpr std::uint64_t kLength = 0xFFFFFFFFull;
    constexpr std::uint32_t kDataSize = 0xFFFFFFFFu - 46u;
    const auto path = SparseFile(kDataSize, kLength);
    // Mark the last ten bytes so the read shows it really came from the end.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Not zeros, because the hole reads as zeros and a read from the wrong place would then look
    // right.
    const Bytes tail = Pattern(10, 17);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(kLength - 10)), 10);
    ::close(fd);

    ASSERT_TRUE(m_reader.Open(path.string()));
    EXPECT_EQ(m_reader.DataSize(), kDataSize);
    EXPECT_EQ(m_reader.Duration(), static_cast<std::uint32_t>(std::uint64_t{kDataSize} * 1000 / 32000));
    // File offset 46 + kDataSize - 10 is kLength - 10, where the tail was written. Asking for 100
    // bytes there has to give the 10 that are left.
    ASSERT_TRUE(m_reader.SeekData(kDataSize - 10));
    Bytes buffer(100);
    EXPECT_EQ(m_reader.Read(buffer.data(), 100), 10u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), tail);
    EXPECT_EQ(m_reader.Position(), kDataSize);
    EXPECT_EQ(m_reader.Read(buffer.data(), 100), 0u);
}

TEST_F(WaveFileReaderTest, CloseReopenAndFailedOpenLeaveNothingBehind)
{
    m_reader.Close(); // never opened: nothing happens
    const auto good = Store(RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)}), "good.wav");
    const auto bad = Store(Bytes{'R', 'I', 'F', 'F'}, "bad.wav");
    // Two rounds with the same reader show that a close leaves it fit for another open, and that a
    // second close in a row changes nothing.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(m_reader.Open(good.string()));
        EXPECT_EQ(ReadAll(m_reader, 333), kSamples);
        m_reader.Close();
        m_reader.Close();
        EXPECT_FALSE(m_reader.IsOpen());
    }
    // Opened on a good file first, so the failed open has something to clear: size and format must
    // go back to those of a fresh reader, not stay at the good file's.
    ASSERT_TRUE(m_reader.Open(good.string()));
    EXPECT_FALSE(m_reader.Open(bad.string()));
    EXPECT_FALSE(m_reader.IsOpen());
    EXPECT_EQ(m_reader.DataSize(), 0u);
    EXPECT_EQ(m_reader.SamplesPerSec(), PcmFormat{}.nSamplesPerSec);
    // A seek to 0 succeeds on an open reader even when it has no data, so false here means that no
    // file is open.
    EXPECT_FALSE(m_reader.SeekData(0));
    EXPECT_FALSE(m_reader.Open((m_sandbox.Root() / "missing.wav").string()));
}

TEST_F(WaveFileReaderTest, RefusesWhatIsNotARegularFileWithoutWaitingOnIt)
{
    const auto fifo = m_sandbox.Root() / "fifo.wav";
    // Opening a FIFO for reading normally blocks until a writer comes. The reader has to find out
    // what the path is without that wait.
    test::MakeFifo(fifo);
    const test::BoundSocket socket(m_sandbox.Root() / "socket.wav");
    std::filesystem::create_directory(m_sandbox.Root() / "folder.wav");
    // The link is followed before the check, so the message names what it points to.
    std::filesystem::create_symlink(fifo, m_sandbox.Root() / "link-to-fifo.wav");
    const std::pair<std::string, const char*> cases[] = {
        {fifo.string(), "is a FIFO"},
        {(m_sandbox.Root() / "link-to-fifo.wav").string(), "is a FIFO"},
        {(m_sandbox.Root() / "socket.wav").string(), "is a socket"},
        {(m_sandbox.Root() / "folder.wav").string(), "is a directory"},
        {"/dev/null", "is a character device"},
    };
    // Set up before the first Open, because a reader that waits on the FIFO would hang the loop.
    // Its flag is read after the loop, where a rescue fails the test.
    const test::FifoHangGuard guard(fifo, std::chrono::seconds(2));
    for (const auto& [path, what] : cases)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_reader.Open(path));
        EXPECT_FALSE(m_reader.IsOpen());
        EXPECT_EQ(m_reader.OpenError(), WaveOpenError::NotRegularFile);
        EXPECT_EQ(m_reader.DescribeOpenError(path), path + " " + what + ", not a regular file");
    }
    EXPECT_FALSE(guard.Rescued()) << "the FIFO was opened and waited on";
}

TEST_F(WaveFileReaderTest, OpenErrorSaysWhichCheckFailed)
{
    Bytes notWave = RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", kSamples)});
    notWave[8] = 'A';
    const auto unreadable = Store(RiffWave({Chunk("fmt ", kPcm16Format)}), "unreadable.wav");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    // Root may read a file whatever its permission bits, and the open would then succeed. The case
    // is added below only where access is really denied.
    const bool rootReadsAnyway = ::access(unreadable.c_str(), R_OK) == 0;
    struct Case
    {
        std::string path;
        WaveOpenError error;
        std::string text;
    };
    const std::string missing = (m_sandbox.Root() / "missing.wav").string();
    // The checks are told apart by how far each file gets: no file at all, a wrong or missing RIFF
    // WAVE header, no format chunk, and one of 14 bytes.
    std::vector<Case> cases = {
        {missing, WaveOpenError::CannotOpen, "cannot open " + missing + ": No such file or directory"},
        {Store({}, "empty.wav").string(), WaveOpenError::NotRiffWave,
         "is not a readable WAV file: it does not start with a RIFF WAVE header"},
        {Store(notWave, "notwave.wav").string(), WaveOpenError::NotRiffWave,
         "is not a readable WAV file: it does not start with a RIFF WAVE header"},
        {Store(RiffWave({Chunk("data", kSamples)}), "nofmt.wav").string(), WaveOpenError::NoFormatChunk,
         "is not a readable WAV file: it has no format chunk"},
        {Store(RiffWave({Chunk("fmt ", Bytes(14, 1)), Chunk("data", kSamples)}), "shortfmt.wav").string(),
         WaveOpenError::BadFormatChunk, "is not a readable WAV file: its format chunk is incomplete"},
    };
    if (!rootReadsAnyway)
        cases.push_back({unreadable.string(), WaveOpenError::CannotOpen,
                         "cannot open " + unreadable.string() + ": Permission denied"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(m_reader.Open(c.path));
        EXPECT_EQ(m_reader.OpenError(), c.error);
        // The text is built from the error kept by the failed Open, so it has to be asked for
        // before the next one.
        const std::string text = m_reader.DescribeOpenError(c.path);
        EXPECT_NE(text.find(c.path), std::string::npos) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    // Follows a row of failures on the same reader, so it shows that a successful Open clears the
    // last error. No data chunk is needed for that.
    ASSERT_TRUE(m_reader.Open(Store(RiffWave({Chunk("fmt ", kPcm16Format)}), "good.wav").string()));
    EXPECT_EQ(m_reader.OpenError(), WaveOpenError::None);
}

// Files written by sox: the format and every data byte match what sox itself decodes.
struct SoxFixture
{
    const char* file;
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    // Bytes, not samples: 640 at 16-bit mono are 320 samples, or 20 ms at 16000 Hz.
    std::uint32_t dataSize;
};

class SoxWrittenFile : public WaveFileReaderTest, public ::testing::WithParamInterface<SoxFixture>
{
};

TEST_P(SoxWrittenFile, OpensAndReadsAsSoxDecodesIt)
{
    const SoxFixture& fixture = GetParam();
    // TESMIRA_WAV_FIXTURES comes from the build and names the folder of the stored files.
    const auto path = std::filesystem::path(TESMIRA_WAV_FIXTURES) / fixture.file;
    ASSERT_TRUE(m_reader.Open(path.string())) << path;
    EXPECT_EQ(m_reader.FormatTag(), fixture.tag);
    EXPECT_EQ(m_reader.Channels(), fixture.channels);
    EXPECT_EQ(m_reader.SamplesPerSec(), fixture.rate);
    EXPECT_EQ(m_reader.BitsPerSample(), fixture.bits);
    // Multiplied before it is divided: one channel of 24 bits gives 3 bytes a frame, two of 16
    // give 4.
    EXPECT_EQ(m_reader.BlockAlign(), fixture.channels * fixture.bits / 8u);
    EXPECT_EQ(m_reader.DataSize(), fixture.dataSize);
    EXPECT_EQ(m_reader.Duration(), std::uint64_t{fixture.dataSize} * 1000 / m_reader.AvgBytesPerSec());
    const Bytes data = ReadAll(m_reader, 1000);
    EXPECT_EQ(data.size(), fixture.dataSize);

    // The skip comes after the checks against the fixture table, so these still run on a machine
    // without sox.
    if (!test::ProgramAvailable("sox"))
        GTEST_SKIP() << "sox is not installed";
    const auto raw = m_sandbox.Root() / "decoded.raw";
    // Raw output has no header, so it can be compared byte for byte with the contents of the data
    // chunk.
    const auto result = test::RunProgram({"sox", path.string(), "-t", "raw", raw.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(data, test::ReadBytes(raw));
}

// The 101 bytes are 8-bit mono, where a frame is one byte, so an odd size is still a whole number
// of frames.
INSTANTIATE_TEST_SUITE_P(Fixtures, SoxWrittenFile,
                         ::testing::Values(SoxFixture{"pcm16_mono_16k.wav", 1, 1, 16000, 16, 640},
                                           SoxFixture{"pcm8_mono_8k_odd.wav", 1, 1, 8000, 8, 101},
                                           SoxFixture{"pcm16_stereo_44k.wav", 1, 2, 44100, 16, 1764},
                                           SoxFixture{"extensible_24bit.wav", 0xFFFE, 1, 16000, 24, 480},
                                           SoxFixture{"pcm16_with_list.wav", 1, 1, 16000, 16, 640}),
                         [](const auto& info)
                         {
                             // Cut at the first dot because a test name may not contain one. Two
                             // fixtures that differ only after the dot would clash.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace tesmira::audio

namespace tesmira::audio
{
namespace
{

// A file another writer still appends to: each Regrow finds what came since, from where the reader
// is (also past the end it knew, after a seek there), whatever the writer's header said of the size
// meanwhile, and the final header once the writer fixed it.
TEST(WaveFileReaderRegrow, FollowsAWriterThatIsStillAppending)
{
    struct Case
    {
        const char* name;
        // What the data chunk claims until the final header is written. All three values must lead
        // to the same reads, so the reader has to go by the file's length.
        std::uint32_t sizeWhileWriting;
    };
    const Bytes all = Pattern(6000);
    for (const Case& c : {Case{"the whole size told in advance", 6000u}, Case{"a size never fixed", 0u},
                          Case{"a placeholder", 0xFFFFFFFFu}})
    {
        SCOPED_TRACE(c.name);
        test::TestSandbox sandbox;
        const auto path = sandbox.Root() / "growing.wav";
        const Bytes header =
            RiffWave({Chunk("fmt ", kPcm16Format), test::ChunkWithSize("data", c.sizeWhileWriting, {})});
        // The file as the writer has it when it reached `bytes` of sound.
        const auto writtenTo = [&](std::size_t bytes)
        {
            // Writes the old header and bytes again and adds the new ones, so nothing the reader
            // has already passed changes under it.
            Bytes file = header;
            file.insert(file.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(bytes));
            test::WriteBytesAt(path, 0, file);
        };
        test::WriteBytes(path, header);
        writtenTo(1000);

        CWaveFileReader reader;
        ASSERT_TRUE(reader.Open(path.string()));
        Bytes got(6000);
        // 6000 bytes are asked for and 1000 returned, even where the header promises 6000.
        ASSERT_EQ(reader.Read(got.data(), 6000), 1000u);
        EXPECT_EQ(reader.Read(got.data(), 6000), 0u);
        EXPECT_FALSE(reader.Regrow()) << "nothing came";

        writtenTo(3000);
        ASSERT_TRUE(reader.Regrow());
        // Regrow keeps the reading position at 1000, so the 2000 new bytes come next without a
        // seek and without repeating the first 1000.
        ASSERT_EQ(reader.Read(got.data(), 6000), 2000u);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2000, all.begin() + 1000));

        // A seek past what is there: the reads start there once the writer got that far.
        ASSERT_TRUE(reader.SeekData(5000));
        EXPECT_EQ(reader.Read(got.data(), 6000), 0u);
        writtenTo(6000);
        ASSERT_TRUE(reader.Regrow());
        // The position lay 2000 bytes past the known end and must not have been pulled back to it.
        // Once the file reaches 6000, the 1000 bytes from 5000 on can be read.
        EXPECT_EQ(reader.Position(), 5000u);
        ASSERT_EQ(reader.Read(got.data(), 6000), 1000u);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, all.begin() + 5000));

        // The writer's last act: the true sizes in the header.
        Bytes fixed = RiffWave({Chunk("fmt ", kPcm16Format), Chunk("data", all)});
        test::WriteBytes(path, fixed);
        (void)reader.Regrow(); // what it did is what the test looks at next
        // No sound was added by the last write, so the size is checked rather than the result of
        // Regrow. 6000 bytes at 32000 a second are 187.5 ms, reported as 187.
        EXPECT_EQ(reader.DataSize(), 6000u);
        EXPECT_EQ(reader.Duration(), 187u);
    }
}

} // namespace
} // namespace tesmira::audio
