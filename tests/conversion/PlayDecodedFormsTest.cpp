// WAV files as other programs write them, played with `tesmira play` on a virtual speaker: what
// reaches the speaker is compared with sox's own decoding of the same file, within one 16-bit step.
// The fixtures are made here by sox (and by hand for RF64 and the formats nothing decodes).

#include "RunProgram.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include "audio/CWaveFileReader.h"
#include "settings/CConfiguration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesmira::test
{
namespace
{
namespace fs = std::filesystem;

// Plays files with the built tool on speakers described in a scenario file; one of them writes
// what it receives to played.wav. That file and a reference decoding are both brought to 16-bit
// samples and compared by length and by largest difference. The inputs come from command line
// encoders or are put together byte by byte. Loops that compare remove played.wav before each
// play, so an old result cannot pass for a new one. TMPDIR points into the sandbox, which lets
// tests check that decoded copies are gone, and some tests fork the tool to watch or signal it
// while it plays.
constexpr const char* kSpeaker = "Demo Speaker";
// This speaker fails when it is opened. A test that expects another error from it therefore also
// shows that the tool gave up before reaching the device.
constexpr const char* kBrokenSpeaker = "Broken Speaker";

ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return RunProgram(args, 60);
}

// The samples of a WAV file as 16-bit values: 16-bit PCM as it is, 32-bit float scaled by 32768.
struct Decoded
{
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    // Interleaved by channel: 100 stereo frames are 200 values, so a duration needs a division by
    // channels.
    std::vector<std::int16_t> samples;
};

// A file that cannot be read, or has another width, records a test failure and returns without
// samples, so the caller goes on to its own checks. A 24-bit sample loses its low byte: the bytes
// 00 34 12 become 0x1234.
Decoded ReadAsSixteenBit(const fs::path& path)
{
    Decoded decoded;
    audio::CWaveFileReader reader;
    if (!reader.Open(path.string()))
    {
        ADD_FAILURE() << "cannot read " << path;
        return decoded;
    }
    decoded.channels = reader.Channels();
    decoded.rate = reader.SamplesPerSec();
    std::vector<std::uint8_t> bytes(reader.DataSize());
    // Cut to what Read delivered, so bytes that a header promises but the file lacks do not turn
    // into zero samples.
    bytes.resize(reader.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    if (reader.FormatTag() == audio::kWaveFormatIeeeFloat && reader.BitsPerSample() == 32)
    {
        // The bound leaves out a last sample of fewer than four bytes.
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            float value = 0;
            // The bytes are copied because the buffer holds no float objects to point at.
            std::memcpy(&value, &bytes[i], 4);
            const double scaled = std::nearbyint(static_cast<double>(value) * 32768.0);
            // 0.5 becomes 16384, but 1.0 becomes 32768, one more than 16 bits can hold; without
            // the clamp the conversion would be out of range.
            decoded.samples.push_back(static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0)));
        }
    }
    else if (reader.BitsPerSample() == 16)
    {
        decoded.samples.resize(bytes.size() / 2);
        std::memcpy(decoded.samples.data(), bytes.data(), decoded.samples.size() * 2);
    }
    else if (reader.BitsPerSample() == 24)
    {
        // The top two of the three bytes.
        for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3)
            decoded.samples.push_back(static_cast<std::int16_t>(bytes[i + 1] | (bytes[i + 2] << 8)));
    }
    else
    {
        ADD_FAILURE() << path << " holds neither 16-bit PCM nor 32-bit float";
    }
    return decoded;
}

// The largest difference between two sample streams of the same length.
int LargestDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    // The loop covers the common length and ignores the rest of the longer stream, so callers
    // compare the sizes on their own. The difference is taken as int, since -32768 against 32767
    // is 65535 apart.
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return largest;
}

// Used to tell sound from silence. No samples give 0, which avoids a division by zero and counts
// as silence.
double Rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (std::int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Integer PCM of a width no device takes, from 16-bit samples: 12 bits in 2 bytes (the low four bits
// cleared) or 20 bits in 3 (four zero bits below the sample).
Bytes OddWidthPcm(std::uint16_t channels, std::uint32_t rate, const std::vector<std::int16_t>& samples,
                  std::uint16_t bits)
{
    const std::uint16_t bytesPerSample = bits <= 16 ? 2 : 3;
    // The block size follows the bytes a sample takes up, not its bits: 12-bit mono has an align
    // of 2, 20-bit stereo one of 6.
    const auto align = static_cast<std::uint16_t>(channels * bytesPerSample);
    Bytes data;
    for (std::int16_t sample : samples)
    {
        const auto value = static_cast<std::uint16_t>(sample);
        if (bytesPerSample == 2)
        {
            // 0x1234 is stored as 0x1230. The twelve valid bits sit at the top of the two bytes.
            Append16(data, static_cast<std::uint16_t>(value & 0xFFF0u));
        }
        else
        {
            // Lowest byte first: 0x1234 becomes 00 34 12. The upper 20 of the 24 bits are the
            // valid ones, so the whole 16-bit sample survives.
            data.push_back(0);
            data.push_back(static_cast<std::uint8_t>(value & 0xFF));
            data.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    return RiffWave(
        {Chunk("fmt ", FormatBody(1, channels, rate, rate * align, align, bits)), Chunk("data", data)});
}

// An RF64 file (ds64 chunk, both 32-bit sizes 0xFFFFFFFF) holding `data` in `format`.
Bytes Rf64Wave(std::uint16_t channels, std::uint32_t rate, const Bytes& data, std::uint64_t dataSize64)
{
    // The samples are 16-bit, two bytes for each channel.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * 2);
    const Bytes format = Chunk("fmt ", FormatBody(1, channels, rate, rate * align, align, 16));
    Bytes ds64Body;
    // Counts what follows the first eight bytes: "WAVE", the ds64 chunk with its 8-byte head and
    // 28-byte body, the fmt chunk, the head of the data chunk and the data.
    const std::uint64_t riffSize = 4 + (8 + 28) + format.size() + 8 + dataSize64;
    // The order is fixed by the ds64 chunk: RIFF size, data size, number of frames. Each goes out
    // low half first, so 5 GiB, 0x140000000, is written as 0x40000000 and then 1.
    for (std::uint64_t value : {riffSize, dataSize64, dataSize64 / align})
    {
        Append32(ds64Body, static_cast<std::uint32_t>(value));
        Append32(ds64Body, static_cast<std::uint32_t>(value >> 32));
    }
    // With this count the body reaches 28 bytes, three 64-bit values and one 32-bit value, as the
    // sum above assumes.
    Append32(ds64Body, 0); // no table of other chunk sizes
    Bytes file = {'R', 'F', '6', '4'};
    Append32(file, 0xFFFFFFFFu);
    for (char c : std::string("WAVE"))
        file.push_back(static_cast<std::uint8_t>(c));
    const Bytes ds64 = Chunk("ds64", ds64Body);
    file.insert(file.end(), ds64.begin(), ds64.end());
    file.insert(file.end(), format.begin(), format.end());
    // The size field is filled in apart from the bytes that follow, so data may be shorter than
    // dataSize64; the 5 GiB test passes none and extends the file itself.
    const Bytes dataChunk = ChunkWithSize("data", 0xFFFFFFFFu, data);
    file.insert(file.end(), dataChunk.begin(), dataChunk.end());
    return file;
}

// gtest makes a new object for each test, so scenario, played sound and temporary folder are not
// shared between tests.
class PlayDecodedForms : public ::testing::Test
{
protected:
    PlayDecodedForms()
    {
        // The folder must exist before a tool starts, and is_empty in NoTemporariesLeft would
        // throw without it.
        fs::create_directories(m_tmp);
        // The tool's temporary folders go here, where the tests can see that they are gone.
        m_sandbox.SetEnv("TMPDIR", m_tmp.string());
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before any tool reads it. The relative name played.wav ends up beside the scenario,
        // where the tests look for it.
        std::ofstream(Path("scenario.json")) << R"({
          "captureDevices": [],
          "playbackDevices": [
            { "name": "Demo Speaker", "output": { "type": "wav", "file": "played.wav" }, "pacing": "fast" },
            { "name": "Broken Speaker", "faults": { "openFails": true } }
          ]
        })";
    }

    fs::path Path(const std::string& name) const { return m_sandbox.Root() / name; }
    std::string Audio() const { return "virtual:" + Path("scenario.json").string(); }

    // A two-tone test signal, one tone per channel, 0.4 s long.
    fs::path Source(std::uint32_t rate, std::uint16_t channels)
    {
        // Rate and channels are part of the name, so sources of different shape can lie side by
        // side; the same shape is simply made again.
        const fs::path source =
            Path("source-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
        std::vector<std::string> sox{"sox",
                                     "-n",
                                     "-r",
                                     std::to_string(rate),
                                     "-c",
                                     std::to_string(channels),
                                     "-b",
                                     "16",
                                     source.string(),
                                     "synth",
                                     "0.4",
                                     "sine",
                                     "300"};
        // A second tone for the second channel makes swapped or mixed channels show up as a
        // difference.
        if (channels == 2)
            sox.insert(sox.end(), {"sine", "1250"});
        // Stays below full scale, so a lossy codec's overshoot has room before it clips.
        sox.insert(sox.end(), {"vol", "0.6"});
        EXPECT_EQ(RunProgram(sox).exitStatus, 0);
        return source;
    }

    // Meant to be asked after a tool has ended; while one plays, its decoded copy is still there.
    bool NoTemporariesLeft() const { return fs::is_empty(m_tmp); }

    TestSandbox m_sandbox;
    // Initialised from m_sandbox, so it has to be declared after it: members are built in the
    // order of their declaration.
    fs::path m_tmp = m_sandbox.Root() / "tmp";
};

TEST_F(PlayDecodedForms, EveryFormPlaysLikeTheReferenceDecodingAndInfoNamesIt)
{
    // The fields steer how the file is made: oddBits other than 0 builds PCM of that width, an
    // empty soxEncoding without it builds RF64, and anything else goes through sox.
    struct Case
    {
        const char* name;
        // Empty: built by hand from the source (RF64, or PCM of `oddBits` bits).
        std::vector<std::string> soxEncoding;
        std::uint32_t rate;
        std::uint16_t channels;
        std::string infoFormat;
        // What the output of info must end with. The number between infoFormat and this is worked
        // out from the reference.
        std::string infoEnd;
        std::uint16_t oddBits = 0;
    };
    // RF64 with 16-bit PCM plays as it is, so its line ends after the duration. 12-bit samples are
    // widened to 16 bits and 20-bit ones to 24, so no valid bit is lost.
    const std::vector<Case> cases = {
        {"a-law",
         {"-e", "a-law", "-b", "8"},
         8000,
         1,
         "format 0x0006 (A-law), 1 ch, 8000 Hz, 8 bit",
         ", plays decoded to 16 bit PCM\n"},
        {"mu-law",
         {"-e", "u-law", "-b", "8"},
         8000,
         1,
         "format 0x0007 (mu-law), 1 ch, 8000 Hz, 8 bit",
         ", plays decoded to 16 bit PCM\n"},
        {"ima-adpcm",
         {"-e", "ima-adpcm", "-b", "4"},
         16000,
         2,
         "format 0x0011 (IMA ADPCM), 2 ch, 16000 Hz, 4 bit",
         ", plays decoded to 16 bit PCM\n"},
        {"ms-adpcm",
         {"-e", "ms-adpcm", "-b", "4"},
         22050,
         1,
         "format 0x0002 (MS ADPCM), 1 ch, 22050 Hz, 4 bit",
         ", plays decoded to 16 bit PCM\n"},
        {"gsm",
         {"-e", "gsm-full-rate"},
         8000,
         1,
         "format 0x0031 (GSM 6.10), 1 ch, 8000 Hz, 0 bit",
         ", plays decoded to 16 bit PCM\n"},
        {"float64",
         {"-e", "floating-point", "-b", "64"},
         44100,
         2,
         "format 0x0003 (IEEE float), 2 ch, 44100 Hz, 64 bit",
         ", plays decoded to 32 bit float\n"},
        {"rf64", {}, 48000, 2, "format 0x0001 (PCM), 2 ch, 48000 Hz, 16 bit", " ms\n"},
        {"pcm-12-bit",
         {},
         16000,
         1,
         "format 0x0001 (PCM), 1 ch, 16000 Hz, 12 bit",
         ", plays decoded to 16 bit PCM\n",
         12},
        {"pcm-20-bit",
         {},
         16000,
         2,
         "format 0x0001 (PCM), 2 ch, 16000 Hz, 20 bit",
         ", plays decoded to 24 bit PCM\n",
         20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path source = Source(c.rate, c.channels);
        const fs::path file = Path(std::string(c.name) + ".wav");
        const fs::path reference = Path(std::string(c.name) + "-reference.wav");
        if (c.oddBits != 0)
        {
            const Decoded pcm = ReadAsSixteenBit(source);
            WriteBytes(file, OddWidthPcm(c.channels, c.rate, pcm.samples, c.oddBits));
            // The reference loses the same four low bits as the file. Against the untouched source
            // the difference could reach 15 steps, far over the one allowed. At 20 bits nothing is
            // lost and the samples stay as they are.
            std::vector<std::int16_t> kept = pcm.samples;
            if (c.oddBits == 12)
                for (std::int16_t& sample : kept)
                    sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(sample) & 0xFFF0u);
            Bytes data(kept.size() * 2);
            std::memcpy(data.data(), kept.data(), data.size());
            const std::uint16_t align = static_cast<std::uint16_t>(c.channels * 2);
            WriteBytes(reference,
                       RiffWave({Chunk("fmt ", FormatBody(1, c.channels, c.rate, c.rate * align, align, 16)),
                                 Chunk("data", data)}));
        }
        else if (c.soxEncoding.empty())
        {
            const Decoded pcm = ReadAsSixteenBit(source);
            Bytes data(pcm.samples.size() * 2);
            std::memcpy(data.data(), pcm.samples.data(), data.size());
            WriteBytes(file, Rf64Wave(c.channels, c.rate, data, data.size()));
            // The RF64 file holds the very samples of the source, so the source itself is the
            // reference.
            fs::copy_file(source, reference);
        }
        else
        {
            // sox takes the encoding options as belonging to the file named after them, hence
            // their place between input and output.
            std::vector<std::string> sox{"sox", source.string()};
            sox.insert(sox.end(), c.soxEncoding.begin(), c.soxEncoding.end());
            sox.push_back(file.string());
            ASSERT_EQ(RunProgram(sox).exitStatus, 0);
            // sox's own decoding, without dither.
            ASSERT_EQ(RunProgram({"sox", "-D", file.string(), "-e", "signed-integer", "-b", "16",
                                  reference.string()})
                          .exitStatus,
                      0);
        }
        const Decoded expected = ReadAsSixteenBit(reference);
        // Two silent files would match perfectly. A full-scale sine at volume 0.6 has an RMS of
        // about 13900, so 3000 leaves plenty of room for a codec's losses.
        ASSERT_GT(Rms(expected.samples), 3000.0) << "the reference holds the tones";

        // If the tool wrote nothing, the sound of the case before would still be here and could be
        // compared by mistake.
        fs::remove(Path("played.wav"));
        const auto played = Tesmira({"play", file.string(), "--device", kSpeaker, "--audio", Audio()});
        ASSERT_EQ(played.exitStatus, 0) << played.err;
        const Decoded heard = ReadAsSixteenBit(Path("played.wav"));
        EXPECT_EQ(heard.channels, c.channels);
        EXPECT_EQ(heard.rate, c.rate);
        // Checked apart from the difference, which ignores samples beyond the shorter stream.
        EXPECT_EQ(heard.samples.size(), expected.samples.size());
        // One step allows for different rounding in two decoders.
        EXPECT_LE(LargestDifference(heard.samples, expected.samples), 1);
        EXPECT_TRUE(NoTemporariesLeft()) << "the decoded copy is removed after playing";

        const auto info = Tesmira({"info", file.string()});
        ASSERT_EQ(info.exitStatus, 0) << info.err;
        // Taken from the decoded reference rather than from 0.4 s, because block codecs may fill
        // up their last block. 35280 stereo samples at 44100 Hz are 17640 frames and give 400 ms.
        // Multiplying before dividing by the rate keeps the milliseconds.
        const std::uint64_t durationMs = expected.samples.size() / c.channels * 1000u / c.rate;
        EXPECT_EQ(info.out.rfind(c.infoFormat + ", ", 0), 0u) << info.out;
        EXPECT_NE(info.out.find(", duration " + std::to_string(durationMs) + " ms"), std::string::npos)
            << info.out;
        EXPECT_TRUE(info.out.ends_with(c.infoEnd)) << info.out;
    }
}

TEST_F(PlayDecodedForms, Rf64LongerThanFourGibibytesShowsItsWholeLength)
{
    // A sparse file: the header of 5 GiB of 48 kHz stereo 16-bit data, and the data's room.
    const std::uint64_t dataBytes = 5ull << 30;
    const fs::path file = Path("long.wav");
    // Just the header: it announces 5 GiB while the data passed in is empty.
    const Bytes header = Rf64Wave(2, 48000, {}, dataBytes);
    WriteBytes(file, header);
    // truncate also lengthens a file, here with a hole that reads as zeros, so the size on disk
    // agrees with the header without 5 GiB being written.
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(header.size() + dataBytes)), 0);

    const auto info = Tesmira({"info", file.string()});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    // 5368709120 bytes at 192000 a second are 27962.0266 s, cut to whole milliseconds. The size is
    // above what 32 bits can count.
    EXPECT_EQ(info.out,
              "format 0x0001 (PCM), 2 ch, 48000 Hz, 16 bit, block align 4, data 5368709120 bytes (RF64), "
              "duration 27962026 ms\n");

    audio::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(file.string()));
    EXPECT_TRUE(reader.Is64BitForm());
    // The size from the ds64 chunk, not the 0xFFFFFFFF in the data chunk's head.
    EXPECT_EQ(reader.HeaderDataSize(), dataBytes);
    // All of it plays: sizes and positions are 64-bit.
    EXPECT_EQ(reader.DataSize(), dataBytes);
    EXPECT_FALSE(reader.IsTruncated());
}

// A WAV file whose recorder died before it fixed the header's sizes plays whole, and info says what
// the header said and what was used.
TEST_F(PlayDecodedForms, WavOfACrashedRecorderPlaysWholeAndInfoSaysWhatItUsed)
{
    const fs::path source = Source(16000, 1);
    // Read from the intact file, before any size is set to 0.
    const Decoded expected = ReadAsSixteenBit(source);
    struct Case
    {
        const char* name;
        bool riffSize0;
        bool dataSize0;
        const char* infoNote;
    };
    for (const Case& c :
         {Case{"riff-size-0", true, false, " (RIFF size 0 in the header; 0.40 s in the file)"},
          Case{"data-size-0", false, true, " (data size 0 in the header; 0.40 s in the file)"},
          Case{"both-0", true, true,
               " (RIFF size 0 in the header; data size 0 in the header; 0.40 s in the file)"}})
    {
        SCOPED_TRACE(c.name);
        Bytes file = ReadBytes(source);
        // The four letters "data" read as a little-endian number. The offsets patched below hold
        // just for this layout, so any other must stop the test.
        ASSERT_EQ(Read32At(file, 36), 0x61746164u) << "sox writes its data chunk at offset 36";
        // The RIFF size is at offset 4 and the data size at 40, right after the "data" at 36. The
        // sound itself is not touched.
        for (int i = 0; i < 4; ++i)
        {
            if (c.riffSize0)
                file[4 + i] = 0;
            if (c.dataSize0)
                file[40 + i] = 0;
        }
        const fs::path crashed = Path(std::string(c.name) + ".wav");
        WriteBytes(crashed, file);

        fs::remove(Path("played.wav"));
        const auto played = Tesmira({"play", crashed.string(), "--device", kSpeaker, "--audio", Audio()});
        ASSERT_EQ(played.exitStatus, 0) << played.err;
        // Exact equality, as 16-bit PCM needs no decoding that could round.
        EXPECT_TRUE(ReadAsSixteenBit(Path("played.wav")).samples == expected.samples);

        const auto info = Tesmira({"info", crashed.string()});
        ASSERT_EQ(info.exitStatus, 0) << info.err;
        // 12800 bytes are 0.4 s at 32000 bytes a second, so the size shown is the one found in the
        // file and not the 0 of the header.
        EXPECT_EQ(info.out, "format 0x0001 (PCM), 1 ch, 16000 Hz, 16 bit, block align 2, data 12800 bytes" +
                                std::string(c.infoNote) + ", duration 400 ms\n");
    }
}

// FLAC, Ogg Vorbis and Opus play through libsndfile like the WAVs of other codecs: what reaches the
// speaker is their own decoder's output. Kinds nothing here plays are refused by name, whatever
// their names say.
TEST_F(PlayDecodedForms, FlacOggAndOpusPlayAsTheirDecodersDecodeAndOtherKindsAreRefusedByName)
{
    // 48 kHz is a rate Opus works at itself, so encoder and decoder need no resampling.
    const fs::path source = Source(48000, 2);
    struct Case
    {
        const char* name;
        std::vector<std::string> encode; // the source and the file are appended
        std::vector<std::string> decode; // the file and the reference are appended
        std::string info;
    };
    const std::vector<Case> cases = {
        {"talk.flac",
         {"flac", "-s", "-o", "@out", "@in"},
         {"flac", "-s", "-d", "-o", "@ref", "@file"},
         "format FLAC, 2 ch, 48000 Hz, duration 400 ms, plays decoded to 16 bit PCM\n"},
        {"talk.ogg",
         {"oggenc", "-Q", "-o", "@out", "@in"},
         {"oggdec", "-Q", "-o", "@ref", "@file"},
         "format Ogg Vorbis, 2 ch, 48000 Hz, duration 400 ms, plays decoded to 16 bit PCM\n"},
        // Named as nothing else would have it: the content decides.
        {"talk.wav",
         {"opusenc", "--quiet", "@in", "@out"},
         {"opusdec", "--quiet", "--rate", "48000", "--no-dither", "@file", "@ref"},
         "format Opus, 2 ch, 48000 Hz, duration 400 ms, plays decoded to 16 bit PCM\n"},
    };
    // The command lines are tables of words in which "@in" and the like stand for paths not known
    // until the loop runs. A word is replaced when it matches as a whole; the copy leaves the
    // table untouched.
    const auto fill = [](std::vector<std::string> words, const std::map<std::string, std::string>& values)
    {
        for (std::string& word : words)
            if (const auto found = values.find(word); found != values.end())
                word = found->second;
        return words;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = Path(c.name);
        const fs::path reference = Path(std::string(c.name) + "-reference.wav");
        ASSERT_EQ(RunProgram(fill(c.encode, {{"@in", source.string()}, {"@out", file.string()}})).exitStatus,
                  0);
        ASSERT_EQ(
            RunProgram(fill(c.decode, {{"@file", file.string()}, {"@ref", reference.string()}})).exitStatus,
            0);
        // From here on the check is the same for the three kinds, whichever program decoded the
        // reference.
        const Decoded expected = ReadAsSixteenBit(reference);

        fs::remove(Path("played.wav"));
        const auto played = Tesmira({"play", file.string(), "--device", kSpeaker, "--audio", Audio()});
        ASSERT_EQ(played.exitStatus, 0) << played.err;
        const Decoded heard = ReadAsSixteenBit(Path("played.wav"));
        EXPECT_EQ(heard.channels, 2);
        EXPECT_EQ(heard.rate, 48000u);
        EXPECT_EQ(heard.samples.size(), expected.samples.size());
        EXPECT_LE(LargestDifference(heard.samples, expected.samples), 1);
        EXPECT_TRUE(NoTemporariesLeft());

        const auto info = Tesmira({"info", file.string()});
        EXPECT_EQ(info.exitStatus, 0) << info.err;
        EXPECT_EQ(info.out, c.info);
    }

    // MP3 is described too (the converter plays it).
    if (ProgramAvailable("lame"))
    {
        // Capital letters in the name and its ending must not matter.
        const fs::path mp3 = Path("MEETING.MP3");
        ASSERT_EQ(RunProgram({"lame", "--quiet", source.string(), mp3.string()}).exitStatus, 0);
        const auto info = Tesmira({"info", mp3.string()});
        EXPECT_EQ(info.exitStatus, 0) << info.err;
        // The duration is left open, because an MP3 encoder pads the sound.
        EXPECT_EQ(info.out.rfind("format MP3, 2 ch, 48000 Hz, duration ", 0), 0u) << info.out;
        EXPECT_TRUE(info.out.ends_with(" ms, plays converted by the MP3 converter\n")) << info.out;
    }

    const fs::path m4a = Path("talk.m4a");
    ASSERT_EQ(
        RunProgram({"ffmpeg", "-loglevel", "error", "-y", "-i", source.string(), "-c:a", "aac", m4a.string()})
            .exitStatus,
        0);
    // The name promises a WAV, but there is not a byte to recognise.
    WriteBytes(Path("nothing.wav"), {});
    const std::pair<fs::path, std::string> refusals[] = {
        {m4a, " is an MPEG-4 audio file (M4A/AAC), which this program cannot play"},
        {Path("nothing.wav"), " is an empty file, which this program cannot play"},
    };
    for (const auto& [file, why] : refusals)
    {
        SCOPED_TRACE(file);
        // The whole error text is compared below, so one word about the speaker failing to open
        // would show that the device was tried first.
        const auto played = Tesmira({"play", file.string(), "--device", kBrokenSpeaker, "--audio", Audio()});
        EXPECT_EQ(played.exitStatus, 1);
        EXPECT_EQ(played.err, "tesmira play: " + file.string() + why + "\n");
        const auto info = Tesmira({"info", file.string()});
        EXPECT_EQ(info.exitStatus, 1);
        EXPECT_EQ(info.err, "tesmira info: " + file.string() + why + "\n");
    }
    EXPECT_TRUE(NoTemporariesLeft());
}

// A GSM 6.10 file whose last block the file holds only a piece of: that block is left out (decoded as
// if whole it would be 40 ms of noise), the rest plays as sox decodes the file without the piece.
TEST_F(PlayDecodedForms, GsmWithAPartialLastBlockPlaysItsWholeBlocksOnly)
{
    const fs::path source = Source(8000, 1);
    const fs::path gsm = Path("whole.gsm.wav");
    const fs::path reference = Path("gsm-reference.wav");
    ASSERT_EQ(RunProgram({"sox", source.string(), "-e", "gsm-full-rate", gsm.string()}).exitStatus, 0);
    ASSERT_EQ(RunProgram({"sox", "-D", gsm.string(), "-e", "signed-integer", "-b", "16", reference.string()})
                  .exitStatus,
              0);
    const Decoded expected = ReadAsSixteenBit(reference);
    // A GSM block in a WAV file decodes to 320 samples, 40 ms at 8000 Hz. The comparison below
    // relies on the reference ending with a whole block.
    ASSERT_EQ(expected.samples.size() % 320, 0u) << "sox writes whole blocks";

    // Both are short of a full block, which takes 65 bytes: the smallest piece there can be and
    // one of more than half.
    for (const std::size_t extra : {std::size_t{1}, std::size_t{40}})
    {
        SCOPED_TRACE(extra);
        // The data chunk is the last: a piece of a block more goes at the end, and the sizes with it.
        Bytes file = ReadBytes(gsm);
        // The search starts behind "RIFF", its size and "WAVE". It steps over a chunk by its
        // 8-byte head, its size and one fill byte when that size is odd, so extra chunks before
        // the data do no harm.
        std::size_t data = 12;
        while (data + 8 <= file.size() &&
               !std::equal(file.begin() + static_cast<std::ptrdiff_t>(data),
                           file.begin() + static_cast<std::ptrdiff_t>(data) + 4, "data"))
            data += 8 + Read32At(file, data + 4) + (Read32At(file, data + 4) & 1u);
        // Holds just when the data chunk reaches the end of the file without a fill byte. Then
        // bytes appended to the file extend that chunk.
        ASSERT_EQ(data + 8 + Read32At(file, data + 4), file.size());
        const Bytes piece = Pattern(extra, 17);
        file.insert(file.end(), piece.begin(), piece.end());
        // Reads the old size from the file, so it must come before the loop that overwrites it.
        // The RIFF size needs no such care: it is the length of the grown file less 8.
        const std::uint32_t dataSize = Read32At(file, data + 4) + static_cast<std::uint32_t>(extra);
        const std::uint32_t riffSize = static_cast<std::uint32_t>(file.size() - 8);
        for (int i = 0; i < 4; ++i)
        {
            // Lowest byte first: a shift by 0, 8, 16 and 24 bits picks the four bytes in turn.
            file[data + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(dataSize >> (8 * i));
            file[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        }
        const fs::path cut = Path("tail.wav");
        WriteBytes(cut, file);

        fs::remove(Path("played.wav"));
        const auto played = Tesmira({"play", cut.string(), "--device", kSpeaker, "--audio", Audio()});
        ASSERT_EQ(played.exitStatus, 0) << played.err;
        const Decoded heard = ReadAsSixteenBit(Path("played.wav"));
        // The same length as without the piece: the incomplete block adds no samples.
        EXPECT_EQ(heard.samples.size(), expected.samples.size());
        EXPECT_LE(LargestDifference(heard.samples, expected.samples), 1);

        const auto info = Tesmira({"info", cut.string()});
        // 8 samples are one millisecond at 8000 Hz, so the duration counts whole blocks as well.
        EXPECT_NE(info.out.find(", duration " + std::to_string(expected.samples.size() / 8) + " ms"),
                  std::string::npos)
            << info.out;
    }
}

// The converter the tool runs is never one the settings name (the window's start writes its own
// folder there), and no file name reaches it as an option.
TEST_F(PlayDecodedForms, TheToolRunsNoConverterTheSettingsNameAndHandsItNoNameAsAnOption)
{
    if (!ProgramAvailable("lame"))
        GTEST_SKIP() << "lame is not installed";
    const fs::path planted = Path("planted");
    fs::create_directories(planted);
    const fs::path ran = Path("planted-lame-ran");
    // A lame that leaves a mark and fails. If the tool ran it, the mark would be found below, and
    // the play itself could not succeed.
    std::ofstream(planted / "lame") << "#!/bin/sh\ntouch '" << ran.string() << "'\nexit 1\n";
    fs::permissions(planted / "lame", fs::perms::owner_all);
    {
        // The block ends the configuration object's life after saving, before the tool starts and
        // reads the settings.
        settings::CConfiguration config;
        config.InstallDirectory = planted.string() + "/";
        config.Save();
    }

    // An MP3 whose name starts with '-', played from its own folder by that name.
    const fs::path folder = Path("songs");
    fs::create_directories(folder);
    // The encoder gets a full path, which starts with a slash, so the odd name cannot be mistaken
    // for an option at this point.
    ASSERT_EQ(
        RunProgram({"lame", "--quiet", Source(16000, 1).string(), (folder / "-V9.mp3").string()}).exitStatus,
        0);
    const fs::path before = fs::current_path();
    // The child inherits this folder and sees the file by its bare name, which looks like lame's
    // own option -V. The old folder comes back before the first ASSERT, which could leave the
    // test.
    fs::current_path(folder);
    const auto played = Tesmira({"play", "--device", kSpeaker, "--audio", Audio(), "--", "-V9.mp3"});
    fs::current_path(before);
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    EXPECT_FALSE(fs::exists(ran)) << "the settings' converter ran";
    // 0.4 s at 16000 Hz are 6400 samples; the lower bound leaves some slack for the codec.
    EXPECT_GT(ReadAsSixteenBit(Path("played.wav")).samples.size(), 6000u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Had the name been read as an option, lame might have written its output under another name
    // in this folder.
    EXPECT_EQ(names, std::vector<std::string>{"-V9.mp3"})
        << "the converter wrote a file of its own beside it";
    EXPECT_TRUE(NoTemporariesLeft());
}

// A play killed outright (kill -9) cannot remove its folder of the converted file: the next start of
// the tool does, and leaves alone the folder of a play still running.
TEST_F(PlayDecodedForms, AStartRemovesWhatAKilledPlayLeftAndNothingOfARunningOne)
{
    // With its realtime pacing a play lasts about as long as its sound, which leaves time to
    // signal it.
    std::ofstream(Path("slow.json")) << R"({
      "captureDevices": [],
      "playbackDevices": [ { "name": "Slow Speaker", "output": { "type": "memory" }, "pacing": "realtime" } ]
    })";
    const fs::path source = Source(8000, 1);
    // "repeat 49" adds 49 passes to the first, 50 times 0.4 s. A-law is used because it is decoded
    // into a temporary copy, whose folder this test is about.
    const fs::path alaw = Path("long-alaw.wav");
    // Twenty seconds: the play is still under way when it is killed.
    ASSERT_EQ(RunProgram({"sox", source.string(), "-e", "a-law", "-b", "8", alaw.string(), "repeat", "49"})
                  .exitStatus,
              0);

    // Forks by hand, since RunProgram returns after the program has ended and these plays must be
    // reached while they run. The caller has to wait for the process it gets.
    const auto startPlay = [&]
    {
        const pid_t pid = ::fork();
        // In the child execl replaces the process and does not return unless it fails. _exit then
        // ends the copy at once, without running the fixture's destructors or the rest of the
        // tests a second time.
        if (pid == 0)
        {
            const std::string audio = "virtual:" + Path("slow.json").string();
            ::execl(TESMIRA_TOOL_PATH, TESMIRA_TOOL_PATH, "play", alaw.c_str(), "--device", "Slow Speaker",
                    "--audio", audio.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    // A folder counts once decoded.wav is in it, so a play that has just created its folder is not
    // signalled too early.
    const auto playFolders = [&]
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_tmp))
            if (entry.path().filename().string().rfind("tesmira-play-", 0) == 0 &&
                fs::exists(entry.path() / "decoded.wav"))
                found.push_back(entry.path());
        return found;
    };
    // Polls until enough folders are there, for 30 seconds at most, and answers from a last look.
    // A play that fails to start thus ends in a failed assertion instead of a hang.
    const auto waitForFolders = [&](std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (playFolders().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return playFolders().size() >= count;
    };

    const pid_t killed = startPlay();
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(waitForFolders(1)) << "the play never made its folder";
    const fs::path left = playFolders().front();
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    // waitpid has returned, so the killed process is gone and can no longer remove the folder
    // itself.
    ASSERT_TRUE(fs::exists(left)) << "kill -9 leaves the folder";

    // The next start, of any command, removes it.
    const auto info = Tesmira({"info", source.string()});
    // info on plain PCM needs no folder of its own, so the cleaning must belong to the start and
    // not to playing.
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_FALSE(fs::exists(left)) << "the start left the killed play's folder";

    // A start while another play runs leaves that play's folder alone.
    const pid_t running = startPlay();
    ASSERT_GT(running, 0);
    // The killed play's folder has been removed by now, so a count of one means the new play's
    // folder.
    ASSERT_TRUE(waitForFolders(1));
    const fs::path inUse = playFolders().front();
    EXPECT_EQ(Tesmira({"info", source.string()}).exitStatus, 0);
    // Asks for the file and not just the folder, since an emptied folder would be as bad for the
    // running play.
    EXPECT_TRUE(fs::exists(inUse / "decoded.wav")) << "the running play's folder was taken";
    ::kill(running, SIGTERM);
    int status = 0;
    ::waitpid(running, &status, 0);
    // WIFEXITED is false for a process that died of the signal, so the tool must have caught it
    // and come to its own exit.
    EXPECT_TRUE(WIFEXITED(status)) << "SIGTERM ends a play cleanly";
    EXPECT_TRUE(NoTemporariesLeft());

    // A closed terminal (SIGHUP) takes the folder along as well.
    const pid_t hungUp = startPlay();
    ASSERT_GT(hungUp, 0);
    ASSERT_TRUE(waitForFolders(1));
    ::kill(hungUp, SIGHUP);
    ::waitpid(hungUp, &status, 0);
    // The exit status is not checked here, just that the folder is gone.
    EXPECT_TRUE(NoTemporariesLeft()) << "SIGHUP left the play's folder";
}

TEST_F(PlayDecodedForms, FormatNothingDecodesIsRefusedByNameBeforeAnyDeviceOpens)
{
    struct Case
    {
        std::uint16_t tag;
        const char* described;
    };
    for (const Case& c : {Case{0x0055, "0x0055 (MPEG Layer 3 in WAV)"}, Case{0x1234, "0x1234 (unknown)"}})
    {
        SCOPED_TRACE(c.described);
        const fs::path file = Path("undecodable.wav");
        // The header names a byte rate of 1000, so 4000 bytes are reported as 4000 ms although
        // nothing can decode them. The two zero bytes are the size of an empty format extension.
        WriteBytes(file, RiffWave({Chunk("fmt ", FormatBody(c.tag, 1, 8000, 1000, 1, 0, {0, 0})),
                                   Chunk("data", Pattern(4000))}));
        // The broken speaker would fail its opening with its own message: the refusal comes first.
        const auto played = Tesmira({"play", file.string(), "--device", kBrokenSpeaker, "--audio", Audio()});
        EXPECT_EQ(played.exitStatus, 1);
        EXPECT_EQ(played.err,
                  "tesmira play: " + file.string() + ": format " + c.described + " cannot be played\n");
        EXPECT_TRUE(NoTemporariesLeft());

        const auto info = Tesmira({"info", file.string()});
        // Describing a file succeeds even when playing it is refused; the line says so at its end.
        EXPECT_EQ(info.exitStatus, 0) << info.err;
        EXPECT_EQ(info.out,
                  "format " + std::string(c.described) +
                      ", 1 ch, 8000 Hz, 0 bit, block align 1, data 4000 bytes, duration 4000 ms, cannot be "
                      "played\n");
    }
}

TEST_F(PlayDecodedForms, Mp3PlaysThroughTheConverterAndLeavesNothingBehind)
{
    if (!ProgramAvailable("lame"))
        GTEST_SKIP() << "lame is not installed";
    const fs::path source = Source(16000, 1);
    const fs::path mp3 = Path("song.mp3");
    ASSERT_EQ(RunProgram({"lame", "--quiet", source.string(), mp3.string()}).exitStatus, 0);

    const auto played = Tesmira({"play", mp3.string(), "--device", kSpeaker, "--audio", Audio()});
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    const Decoded heard = ReadAsSixteenBit(Path("played.wav"));
    EXPECT_EQ(heard.channels, 1);
    EXPECT_EQ(heard.rate, 16000u);
    // 0.4 s, give or take the encoder's padding of a frame or two.
    EXPECT_GT(heard.samples.size(), 6000u);
    // Two frames of 1152 samples on top of 6400 allow up to 8703 samples.
    EXPECT_LT(heard.samples.size(), 6400u + 2 * 1152u);
    // A sound of the right length could still be silence.
    EXPECT_GT(Rms(heard.samples), 3000.0);
    EXPECT_TRUE(NoTemporariesLeft());

    // Without the converter an MP3 cannot play, and the tool says so before any device is opened.
    const fs::path empty = Path("empty");
    fs::create_directories(empty);
    // A PATH of one empty folder hides lame from the tool. It comes after the steps above, which
    // need the real programs.
    m_sandbox.SetEnv("PATH", empty.string());
    const auto without = Tesmira({"play", mp3.string(), "--device", kBrokenSpeaker, "--audio", Audio()});
    EXPECT_EQ(without.exitStatus, 1);
    EXPECT_NE(without.err.find("cannot play the MP3 file " + mp3.string()), std::string::npos) << without.err;
}

// The sample data as raw bytes, without the conversion of ReadAsSixteenBit, for a test that wants
// exact equality. A file that cannot be opened gives an empty result and no failure of its own.
std::vector<std::uint8_t> SampleBytes(const fs::path& path)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(path.string()))
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(reader.DataSize()));
    bytes.resize(reader.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

// An MP3 plays from its first decoded second while the converter goes on: the stand-in converter
// writes what the real one decoded but holds after two seconds until the test lets it go on, so the
// speaker is seen to play before the converter ends, whatever the machine's load; and then to the
// decoding's last sample.
TEST_F(PlayDecodedForms, Mp3PlaysWhileTheConverterIsStillDecodingIt)
{
    if (!ProgramAvailable("lame"))
        GTEST_SKIP() << "lame is not installed";
    // A rising tone differs from moment to moment, so a piece lost, repeated or out of place would
    // show in the comparison.
    const fs::path sweep = Path("sweep.wav");
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", sweep.string(), "synth", "5",
                          "sine", "200:4000", "vol", "0.5"})
                  .exitStatus,
              0);
    const fs::path mp3 = Path("talk.mp3");
    ASSERT_EQ(RunProgram({"lame", "--quiet", sweep.string(), mp3.string()}).exitStatus, 0);
    const fs::path reference = Path("reference.wav");
    // Decoded while PATH still leads to the real lame; the script below copies from this file.
    ASSERT_EQ(RunProgram({"lame", "--silent", "--mp3input", "--decode", mp3.string(), reference.string()})
                  .exitStatus,
              0);
    const std::vector<std::uint8_t> decoded = SampleBytes(reference);

    const fs::path install = Path("install");
    // Nothing but its existence counts: the script waits until the test creates it.
    const fs::path release = Path("release");
    fs::create_directories(install);
    // The header's 44 bytes and two seconds of 16 kHz mono 16-bit sound, 64044 in all.
    constexpr std::size_t kHeldBytes = 44 + 2 * 32000;
    {
        // "for out; do :; done" leaves the last argument, the output file, in $out. head writes
        // the first 64044 bytes and tail -c +64045 goes on with the next one, so the parts join
        // without gap or overlap. The block closes the file before it is run, as Linux refuses to
        // execute a file still open for writing.
        std::ofstream script(install / "lame", std::ios::trunc);
        script << "#!/bin/sh\n"
                  "trap 'exit 143' TERM\n"
                  "for out; do :; done\n"
               << "head -c " << kHeldBytes << " '" << reference.string()
               << "' > \"$out\"\n"
               // A minute at most: a player that waits for the whole decoding fails the test rather than
               // hangs it.
               << "n=0; while [ ! -e '" << release.string()
               << "' ] && [ $n -lt 3000 ]; do sleep 0.02; n=$((n+1)); done\n"
               << "tail -c +" << kHeldBytes + 1 << " '" << reference.string() << "' >> \"$out\"\n";
    }
    fs::permissions(install / "lame", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The script's folder goes first, so its lame is found before the real one, while head, tail
    // and sleep are still found further on.
    m_sandbox.SetEnv("PATH", install.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    const pid_t play = ::fork();
    ASSERT_GE(play, 0);
    if (play == 0)
    {
        const std::string audio = Audio();
        ::execl(TESMIRA_TOOL_PATH, TESMIRA_TOOL_PATH, "play", mp3.c_str(), "--device", kSpeaker, "--audio",
                audio.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The speaker's file takes sound while the converter still holds.
    const auto playedSoFar = [this]
    {
        // Until the speaker's file exists its size counts as 0, which keeps the loop below
        // waiting.
        std::error_code error;
        const std::uintmax_t size = fs::file_size(Path("played.wav"), error);
        return error ? std::uintmax_t{0} : size;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // 16000 bytes are half a second of sound, well within the two seconds the script has released.
    while (playedSoFar() < 44 + 16000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    // With WNOHANG, 0 means that the child is still running. The status is left alone in that case
    // and filled by the second wait.
    EXPECT_EQ(::waitpid(play, &status, WNOHANG), 0) << "the play ended while the converter held";
    EXPECT_GE(playedSoFar(), 44u + 16000u) << "nothing played before the converter ended";
    const fs::path played = Path("played.wav");

    // Creates the file the script looks for; the rest of the decoding then follows.
    std::ofstream(release) << "go";
    ASSERT_EQ(::waitpid(play, &status, 0), play);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The join between the held part and the rest must be exact, down to the last byte.
    EXPECT_TRUE(SampleBytes(played) == decoded)
        << SampleBytes(played).size() << " bytes played of " << decoded.size();
    EXPECT_TRUE(NoTemporariesLeft());
}

} // namespace
} // namespace tesmira::test
