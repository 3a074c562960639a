// The playback thread through the engine, on virtual playback devices.

#include "EngineTestSupport.h"
#include "WavBytes.h"

#include "PollUntil.h"

#include "audio/EngineTexts.h"
#include "audio/SpeakerThread.h"
#include "enhance/COlvekAlg.h"
#include "platform/virtual/VirtualScenarioBuilder.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace tesmira::audio::test
{
namespace
{
using platform::PromptIcon;
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;
using tesmira::test::Bytes;

// How a file declares its samples: plain PCM or float tags, or the extensible format with either
// sub-format (22 extra bytes: valid bits, channel mask, sub-format GUID).
enum class Tag
{
    Pcm,
    Float,
    ExtensiblePcm,
    ExtensibleFloat,
};

// A WAV file of `data` in that layout.
void WriteSampleFile(const std::filesystem::path& path, Tag tag, std::uint16_t channels, std::uint32_t rate,
                     std::uint16_t bits, const Bytes& data)
{
    const auto align = static_cast<std::uint16_t>(channels * (bits / 8));
    Bytes tail;
    std::uint16_t formatTag = tag == Tag::Float ? 3 : 1;
    if (tag == Tag::ExtensiblePcm || tag == Tag::ExtensibleFloat)
    {
        formatTag = 0xFFFE;
        tesmira::test::Append16(tail, 22);
        tesmira::test::Append16(tail, bits);
        tesmira::test::Append32(tail, 0);
        tesmira::test::Append16(tail, tag == Tag::ExtensibleFloat ? 3 : 1);
        const Bytes guidRest = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        tail.insert(tail.end(), guidRest.begin(), guidRest.end());
    }
    using namespace tesmira::test;
    WriteBytes(
        path, RiffWave({Chunk("fmt ", FormatBody(formatTag, channels, rate, align * rate, align, bits, tail)),
                        Chunk("data", data)}));
}

// Wide samples whose top 16 bits are `samples` and whose lower bytes vary, so that a view or an
// enhancement that works on the 16-bit values shows which bytes it took.
Bytes WideSamples(const std::vector<std::int16_t>& samples, std::uint16_t bits)
{
    Bytes out;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        for (unsigned low = 0; low < bits / 8u - 2u; ++low)
            out.push_back(static_cast<std::uint8_t>(i * 7 + low + 1));
        out.push_back(static_cast<std::uint8_t>(samples[i] & 0xFF));
        out.push_back(static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF));
    }
    return out;
}

Bytes FloatSamples(const std::vector<std::int16_t>& samples)
{
    Bytes out(samples.size() * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const float value = static_cast<float>(samples[i]) / 32768.0f;
        std::memcpy(out.data() + 4 * i, &value, 4);
    }
    return out;
}

class PlaybackThread : public EngineFixture
{
protected:
    // A playback file of `frames` frames of the test signal; returns its sample bytes. Wider files
    // carry the signal in the top 16 bits of each sample.
    std::vector<std::uint8_t> MakePlaybackFile(std::uint16_t channels, std::uint32_t rate, std::size_t frames,
                                               std::uint16_t bits = 16)
    {
        const auto samples = TestSignal(frames * channels, 11);
        if (bits != 16)
        {
            const Bytes data = WideSamples(samples, bits);
            WriteSampleFile(m_config.PlaybackWavFile, Tag::Pcm, channels, rate, bits, data);
            return data;
        }
        WriteWav(m_config.PlaybackWavFile, PcmFormat(channels, rate, 16), samples);
        return AsBytes(samples);
    }
    void UseFastDevice()
    {
        UseScenario(VirtualScenarioBuilder().Playback(kDevice).ToMemory().Fast().Build());
    }
    void UseRealTimeDevice()
    {
        UseScenario(VirtualScenarioBuilder().Playback(kDevice).ToMemory().RealTime().Build());
    }
    std::vector<std::uint8_t> Played()
    {
        const auto out = Devices().PlaybackOutput(kDevice);
        return {out.begin(), out.end()};
    }
};

TEST_F(PlaybackThread, A64000FrameFilePlaysAs62FullBlocksAndAHalfThenAsksToStop)
{
    const auto file = MakePlaybackFile(1, 16000, 64000);
    UseFastDevice();
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 20s));
    EXPECT_EQ(Engine().Position().Load(), 64000); // before the window resets it
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitNormal);
    EXPECT_FALSE(Engine().IsReaderOpen());

    const auto events = m_log.Events();
    ASSERT_EQ(events.size(), 64u);
    for (std::size_t i = 0; i < 62; ++i)
        EXPECT_EQ(events[i].block.ByteCount(), 2048) << i;
    EXPECT_EQ(events[62].block.ByteCount(), 1024);
    EXPECT_FLOAT_EQ(events[62].block.elapsedSeconds, 4.0f);
    ASSERT_EQ(events[63].kind, Kind::StopRequest);
    // Every byte was played, the end of the file included.
    EXPECT_TRUE(Played() == file);
    EXPECT_EQ(Devices().PlaybackOutputFormat(kDevice), (platform::WaveDeviceFormat{1, 16000, 16}));
}

TEST_F(PlaybackThread, WithLoopPlaybackTheFileStartsAgainFromFrame0WithoutAStopRequest)
{
    m_config.LoopPlayback = 1;
    const auto file = MakePlaybackFile(1, 16000, 64000);
    UseFastDevice();
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 63 + 5, 20s));
    Engine().Stop();

    const auto blocks = m_log.Of(Kind::Block);
    EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u);
    EXPECT_EQ(blocks[62].block.ByteCount(), 1024);
    // The block after the end is the first block of the file again, and the time starts over.
    EXPECT_TRUE(std::equal(blocks[63].block.bytes.begin(), blocks[63].block.bytes.end(), file.begin()));
    EXPECT_FLOAT_EQ(blocks[63].block.elapsedSeconds, 1024.0f / 16000.0f);
    const auto played = Played();
    ASSERT_GE(played.size(), file.size() + 2048);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 2048,
                           played.begin() + static_cast<std::ptrdiff_t>(file.size())));
}

TEST_F(PlaybackThread, WithLoopPlaybackStartedWithTheSliderAtTheVeryEndThePlaybackStartsOverFromFrame0)
{
    m_config.LoopPlayback = 1;
    const auto file = MakePlaybackFile(1, 16000, 64000);
    UseFastDevice();
    Engine().Position().Store(64000); // the slider's right end, moved there while Ready
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 3, 10s))
        << "the playback stopped at the end instead of starting over";
    Engine().Stop();

    EXPECT_EQ(m_log.Count(Kind::StopRequest), 0u);
    const auto first = m_log.Of(Kind::Block).front().block;
    ASSERT_EQ(first.ByteCount(), 2048);
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), file.begin()));
    EXPECT_FLOAT_EQ(first.elapsedSeconds, 1024.0f / 16000.0f);
}

TEST_F(PlaybackThread, LoopingAFileWithoutSoundEndsLikeAFileThatDoesNotLoop)
{
    m_config.LoopPlayback = 1;
    MakePlaybackFile(1, 16000, 0);
    UseFastDevice();
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s)) << "nothing to loop: the playback asks to stop";
    Engine().Stop();
    EXPECT_EQ(m_log.Count(Kind::Block), 0u);
    EXPECT_EQ(m_log.Events().back().kind, Kind::StopRequest);
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitNormal);
}

// What is played is the file's data, byte for byte, whatever its channels and sample format: blocks
// carry whole frames, and the device is opened in the file's own sample format.
struct SampleFileCase
{
    const char* name;
    Tag tag;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
};

class PlaybackOfSampleFormats : public PlaybackThread, public ::testing::WithParamInterface<SampleFileCase>
{
};

TEST_P(PlaybackOfSampleFormats, PlaysTheFilesDataUnchangedAndEndsWithTheSliderAtItsLastFrame)
{
    const SampleFileCase& c = GetParam();
    const std::size_t frames = 5000;
    const std::size_t frameBytes = std::size_t{c.channels} * (c.bits / 8u);
    const Bytes data = tesmira::test::Pattern(frames * frameBytes);
    WriteSampleFile(m_config.PlaybackWavFile, c.tag, c.channels, c.rate, c.bits, data);
    UseFastDevice();
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 20s))
        << "refused: " << (Boxes().empty() ? "" : Boxes()[0].text);
    // Positions count frames: one sample of every channel.
    EXPECT_EQ(Engine().Position().Load(), static_cast<std::int32_t>(frames));
    Engine().Stop();

    EXPECT_TRUE(Boxes().empty());
    const auto played = Played();
    EXPECT_EQ(played.size(), data.size());
    EXPECT_TRUE(played == data) << "channels rotated or samples changed";
    const bool floats = c.tag == Tag::Float || c.tag == Tag::ExtensibleFloat;
    EXPECT_EQ(Devices().PlaybackOutputFormat(kDevice),
              (platform::WaveDeviceFormat{c.channels, c.rate, c.bits, floats}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaybackOfSampleFormats,
    ::testing::Values(SampleFileCase{"ThreeChannels", Tag::Pcm, 3, 16000, 16},
                      SampleFileCase{"FiveChannels", Tag::Pcm, 5, 16000, 16},
                      SampleFileCase{"SixChannels48k", Tag::Pcm, 6, 48000, 16},
                      SampleFileCase{"SevenChannels", Tag::Pcm, 7, 16000, 16},
                      SampleFileCase{"ThreeChannels8Bit", Tag::Pcm, 3, 8000, 8},
                      SampleFileCase{"Mono24Bit", Tag::Pcm, 1, 16000, 24},
                      SampleFileCase{"Stereo24BitExtensible", Tag::ExtensiblePcm, 2, 44100, 24},
                      SampleFileCase{"Mono32Bit", Tag::Pcm, 1, 16000, 32},
                      SampleFileCase{"Stereo32BitFloat", Tag::Float, 2, 16000, 32},
                      SampleFileCase{"Mono32BitFloatExtensible", Tag::ExtensibleFloat, 1, 48000, 32},
                      SampleFileCase{"SixChannels24Bit", Tag::Pcm, 6, 48000, 24}),
    [](const auto& info) { return std::string(info.param.name); });

struct PositionCase
{
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
    std::int32_t slider;        // set while Ready: the playback starts there
    std::size_t firstByte;      // where the first block is read from
    std::size_t blockBytes;     // bytes of the file in the first block
    std::int32_t positionAfter; // last position after the first block
    std::uint16_t bits = 16;
};

class PlaybackPosition : public PlaybackThread, public ::testing::WithParamInterface<PositionCase>
{
};

TEST_P(PlaybackPosition, AFrameIsOneSampleOfEveryChannel)
{
    const PositionCase& c = GetParam();
    const auto file = MakePlaybackFile(c.channels, c.rate, 64000, c.bits);
    UseRealTimeDevice();
    Engine().Position().Store(c.slider);
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
    Engine().SetTransportState(TransportState::PauseReplaying);
    const auto first = m_log.Of(Kind::Block).front().block;
    Engine().Stop();

    // The view gets the block's 16-bit values: the file's bytes, or the top of each wider sample.
    const std::size_t width = c.bits / 8u;
    const auto signal = AsBytes(TestSignal(64000u * c.channels, 11));
    ASSERT_EQ(first.bytes.size(), c.blockBytes / width * 2);
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(),
                           signal.begin() + static_cast<std::ptrdiff_t>(c.firstByte / width * 2)));
    EXPECT_FLOAT_EQ(first.elapsedSeconds, static_cast<float>(static_cast<double>(c.positionAfter) / c.rate));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackPosition,
    ::testing::Values(PositionCase{"MonoFromStart", 1, 16000, 0, 0, 2048, 1024},
                      PositionCase{"MonoFrom32000", 1, 16000, 32000, 64000, 2048, 33024},
                      PositionCase{"Stereo44kFromStart", 2, 44100, 0, 0, 8192, 2048},
                      PositionCase{"Stereo44kFrom1000", 2, 44100, 1000, 4000, 8192, 3048},
                      // 2048 bytes hold 341 whole frames of 6 bytes.
                      PositionCase{"ThreeChannelsFromStart", 3, 16000, 0, 0, 2046, 341},
                      PositionCase{"ThreeChannelsFrom1000", 3, 16000, 1000, 6000, 2046, 1341},
                      PositionCase{"Mono24BitFrom1000", 1, 16000, 1000, 3000, 2046, 1682, 24},
                      PositionCase{"Stereo32Bit44kFrom1000", 2, 44100, 1000, 8000, 8192, 2024, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackThread, An8BitFileStartsWhereTheSliderIsAndCountsOneBytePerFrame)
{
    const Bytes data = tesmira::test::Pattern(16000);
    WriteSampleFile(m_config.PlaybackWavFile, Tag::Pcm, 1, 8000, 8, data);
    UseRealTimeDevice();
    Engine().Position().Store(4000); // half a second in
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
    Engine().SetTransportState(TransportState::PauseReplaying);
    const auto first = m_log.Of(Kind::Block).front().block;
    Engine().Stop();

    ASSERT_EQ(first.bytes.size(), 1024u);
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), data.begin() + 4000))
        << "read from another place";
    EXPECT_FLOAT_EQ(first.elapsedSeconds, 5024.0f / 8000.0f);
}

// Files past what 32 bits (and an int slider) count, sparse: a start at 90 % plays the bytes that are
// there. Where the frames outnumber an int, the slider counts units of several frames.
TEST_F(PlaybackThread, AStartAt90PercentOfAFilePast4GiBPlaysWhatIsThere)
{
    struct Case
    {
        const char* name;
        bool rf64;
        std::uint16_t channels;
        std::uint32_t rate;
        std::uint16_t bits;
        std::uint64_t dataBytes;
        std::uint32_t headerSize;
        std::uint64_t unitFrames; // frames per slider unit
    };
    const Case cases[] = {
        {"RF64 of 5 GiB, 8-bit mono", true, 1, 8000, 8, 5ull << 30, 0, 3},
        {"RF64 of 5 GiB, 16-bit stereo", true, 2, 48000, 16, 5ull << 30, 0, 1},
        {"2.5 GiB decoded MP3 whose header says 0x80000000", false, 2, 44100, 16, 5ull << 29, 0x80000000u, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        const std::uint64_t frameBytes = std::uint64_t{c.channels} * (c.bits / 8u);
        const std::uint64_t frames = c.dataBytes / frameBytes;
        const auto unit = static_cast<std::int32_t>(frames / c.unitFrames / 10 * 9);
        const std::uint64_t byte = static_cast<std::uint64_t>(unit) * c.unitFrames * frameBytes;
        const std::uint64_t dataOffset = tesmira::test::WriteSparseWave(
            m_config.PlaybackWavFile, c.rf64, c.channels, c.rate, c.bits, c.dataBytes, c.headerSize);
        const Bytes mark = tesmira::test::Pattern(1024, 3);
        tesmira::test::WriteBytesAt(m_config.PlaybackWavFile, dataOffset + byte, mark);
        UseRealTimeDevice();
        Engine().Position().Store(unit);
        ASSERT_TRUE(StartPlayback());
        ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
        Engine().SetTransportState(TransportState::PauseReplaying);
        const auto first = m_log.Of(Kind::Block).front().block;
        Engine().Stop();

        ASSERT_GE(first.bytes.size(), mark.size());
        EXPECT_TRUE(std::equal(mark.begin(), mark.end(), first.bytes.begin())) << "read from another place";
        EXPECT_NEAR(first.elapsedSeconds, static_cast<double>(byte / frameBytes) / c.rate, 0.2);
    }
}

TEST_F(PlaybackThread, MovingTheSliderWhilePlayingReadsFromTheNewPlace)
{
    const auto file = MakePlaybackFile(1, 16000, 64000);
    UseRealTimeDevice();
    // The user drags the slider (Seeking) as the third block goes out, and lets go at frame 32000.
    // Set on the thread with that block's notice, the state is the one the thread sees next: no block
    // of the old place follows, however late a loaded machine runs the thread.
    m_window.onBlock = [this, seen = std::make_shared<std::atomic<int>>(0)](const BlockArrivedNotice&)
    {
        if (++*seen == 3)
            Engine().SetTransportState(TransportState::Seeking);
    };
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 3, 10s));
    const std::size_t before = m_log.Count(Kind::Block);
    Engine().Position().Store(32000);
    Engine().SetTransportState(TransportState::Replaying);
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, before + 1, 10s));
    Engine().Stop();

    const auto blocks = m_log.Of(Kind::Block);
    const auto& next = blocks[before].block;
    EXPECT_TRUE(std::equal(next.bytes.begin(), next.bytes.end(), file.begin() + 64000));
    EXPECT_FLOAT_EQ(next.elapsedSeconds, 33024.0f / 16000.0f);
}

TEST_F(PlaybackThread, PauseKeepsAtMostFourBlocksSoundingAndResumeGoesOnWithTheNextBlock)
{
    const auto file = MakePlaybackFile(1, 16000, 64000);
    UseRealTimeDevice();
    // The pause comes as the eighth block goes out (set on the thread with its notice, the state the
    // thread sees next): exactly eight blocks are written before it.
    m_window.onBlock = [this, seen = std::make_shared<std::atomic<int>>(0)](const BlockArrivedNotice&)
    {
        if (++*seen == 8)
            Engine().SetTransportState(TransportState::PauseReplaying);
    };
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 8, 10s));
    const std::size_t playedAtPause = Played().size();
    const std::size_t blocksAtPause = m_log.Count(Kind::Block);
    // What the device still holds plays out at the clock's pace: everything written, and no more.
    EXPECT_TRUE(tesmira::test::PollUntil([&] { return Played().size() >= blocksAtPause * 2048u; }, 10s));
    EXPECT_LE(Played().size() - playedAtPause, 4u * 2048u);
    // Half a second more of pause in which nothing may happen: a wait for no block, not for a count.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(m_log.Count(Kind::Block), blocksAtPause);
    EXPECT_EQ(Played().size(), blocksAtPause * 2048u); // everything written has played out

    Engine().SetTransportState(TransportState::Replaying);
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, blocksAtPause + 2, 10s));
    Engine().Stop();
    const auto played = Played();
    EXPECT_TRUE(std::equal(played.begin(), played.end(), file.begin()));
}

TEST_F(PlaybackThread, EnhancesAtPlaybackOnlyWhenNotAppliedAtRecordingTime)
{
    const struct
    {
        bool atRecordingTime;
        bool agc;
        bool nr;
        bool applied;
    } cases[] = {{false, true, false, true},
                 {false, false, true, true},
                 {true, true, true, false},
                 {false, false, false, false}};
    for (const auto& c : cases)
    {
        const std::size_t stopsBefore = m_log.Count(Kind::StopRequest);
        m_config.ApplyAlgsAtRecordingTime = c.atRecordingTime;
        m_config.ApplyAGC = c.agc;
        m_config.ApplyNR = c.nr;
        auto samples = TestSignal(16 * 1024, 5);
        WriteWav(m_config.PlaybackWavFile, PcmFormat(1, 16000, 16), samples);
        UseFastDevice();
        ASSERT_TRUE(StartPlayback());
        ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, stopsBefore + 1, 20s));
        Engine().Stop();
        if (c.applied)
        {
            enhance::COlvekAlg reference(16000, 16, 0);
            for (std::size_t b = 0; b < 16; ++b)
                reference.Apply(samples.data() + b * 1024, 1024, c.agc);
        }
        EXPECT_TRUE(Played() == AsBytes(samples)) << c.atRecordingTime << c.agc << c.nr;
    }
}

// A file the device cannot play, or a device that does not open, ends the same way: the window is
// asked to stop first, then the box is shown.
struct RefusalCase
{
    const char* name;
    bool openFails;
    PcmFormat format;
};

class PlaybackRefused : public PlaybackThread, public ::testing::WithParamInterface<RefusalCase>
{
};

// The stop request comes first, and with the box still up the engine counts as stopped and its Stop
// returns at once: the window is back in Ready while the box says why.
TEST_P(PlaybackRefused, PostsTheStopRequestFirstThenShowsItsBoxWhichNothingWaitsFor)
{
    const RefusalCase& c = GetParam();
    WriteWav(m_config.PlaybackWavFile, c.format, TestSignal(8000, 3));
    if (c.openFails)
        UseScenario(VirtualScenarioBuilder().Playback(kDevice).OpenFails().Build());
    else
        UseFastDevice();
    m_prompt.Hold();
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Box, 1, 10s));
    EXPECT_TRUE(Engine().HasStopped());
    const auto stopping = std::chrono::steady_clock::now();
    Engine().Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, CRecUtilAudio::kPlaybackStopWait)
        << "Stop waited for a thread that only shows its box";
    EXPECT_TRUE(Engine().IsThreadRunning()) << "the box is still up";
    m_prompt.Release();
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitOpenFailed);
    const auto events = m_log.Events();
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].kind, Kind::StopRequest);
    EXPECT_EQ(events[1].box.text, "Unable to open USB device for playing\nStopping test");
    EXPECT_EQ(events[1].box.caption, "SpeakerThread");
    EXPECT_EQ(events[1].box.icon, PromptIcon::Error);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaybackRefused,
                         ::testing::Values(RefusalCase{"DeviceOpenFails", true, PcmFormat(1, 16000, 16)},
                                           RefusalCase{"NoChannels", false, PcmFormat(0, 16000, 16)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Samples stored in a form the device does not take as they are (a width no device plays, a codec)
// would sound as noise: the engine refuses such a file, naming its format, before any device opens
// (the window and the tool decode them first). The device here would fail its opening with a box of
// its own.
TEST_F(PlaybackThread, SamplesStoredInAnotherFormAreRefusedByNameBeforeTheDeviceOpens)
{
    struct Case
    {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        const char* described;
    };
    UseScenario(VirtualScenarioBuilder().Playback(kDevice).OpenFails().Build());
    const std::vector<Case> cases = {
        {"12-bit PCM", kWaveFormatPcm, 12, "0x0001 (PCM, 12 bit)"},
        {"64-bit float", kWaveFormatIeeeFloat, 64, "0x0003 (IEEE float, 64 bit)"},
        {"A-law", 6, 8, "0x0006 (A-law)"},
        {"IMA ADPCM", 0x11, 4, "0x0011 (IMA ADPCM)"}};
    std::size_t boxes = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PcmFormat format(1, 8000, c.bits);
        format.wFormatTag = c.tag;
        WriteWav(m_config.PlaybackWavFile, format, TestSignal(8000, 3));
        EXPECT_FALSE(StartPlayback());
        ++boxes;
        const auto events = m_log.Events();
        ASSERT_EQ(events.size(), boxes) << "a box and nothing else: no stop request, no thread";
        EXPECT_EQ(events.back().kind, Kind::Box);
        EXPECT_EQ(events.back().box.text,
                  m_config.PlaybackWavFile + ": format " + c.described + " cannot be played");
        EXPECT_EQ(events.back().box.caption, "RecUtilAudio");
        EXPECT_EQ(events.back().box.icon, PromptIcon::Error);
        EXPECT_FALSE(Engine().IsReaderOpen());
        Engine().Stop();
    }
}

// A device that goes away mid-file ends the playback there: the rest of the file does not "play" in
// no time as if heard, the window is asked to stop, and the engine's Stop says why (not a success).
TEST_F(PlaybackThread, ADeviceUnpluggedMidFileEndsThePlaybackWithItsMessage)
{
    MakePlaybackFile(1, 16000, 64000);
    UseScenario(VirtualScenarioBuilder().Playback(kDevice).ToMemory().Fast().UnpluggedAfter(5).Build());
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 10s));
    EXPECT_TRUE(Boxes().empty()) << "the thread waits for no box while the window may wait for it";
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitDeviceLost);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The loudspeaker was disconnected.\nThe playback has been stopped before the end of the file.");
    EXPECT_EQ(boxes[0].caption, "Tesmira Recording");
    EXPECT_EQ(boxes[0].icon, PromptIcon::Error);
    // Only the blocks before the loss were played; those announced are at most the four the thread
    // works ahead of the device more. The slider is far from the end.
    EXPECT_LE(Played().size(), 5u * 2048u);
    EXPECT_LE(m_log.Count(Kind::Block), 5u + 4u);
    EXPECT_LT(Engine().Position().Load(), 64000 / 4);
}

TEST_F(PlaybackThread, EnhancingAWideFileWorksOnTheSixteenBitValuesOfItsSamples)
{
    m_config.ApplyAlgsAtRecordingTime = 0;
    m_config.ApplyAGC = 1;
    const struct
    {
        Tag tag;
        std::uint16_t bits;
    } cases[] = {{Tag::Pcm, 24}, {Tag::Pcm, 32}, {Tag::Float, 32}};
    for (const auto& c : cases)
    {
        const std::size_t stopsBefore = m_log.Count(Kind::StopRequest);
        auto samples = TestSignal(16 * 1024, 5);
        WriteSampleFile(m_config.PlaybackWavFile, c.tag, 1, 16000, c.bits,
                        c.tag == Tag::Float ? FloatSamples(samples) : WideSamples(samples, c.bits));
        UseFastDevice();
        ASSERT_TRUE(StartPlayback());
        ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, stopsBefore + 1, 20s));
        Engine().Stop();

        // Blocks of whole samples: 682 of three bytes, 512 of four.
        const std::size_t perBlock = 2048 / (c.bits / 8u);
        enhance::COlvekAlg reference(16000, 16, 0);
        for (std::size_t at = 0; at < samples.size(); at += perBlock)
            reference.Apply(samples.data() + at,
                            static_cast<std::uint32_t>(std::min(perBlock, samples.size() - at)), true);
        const Bytes expected = c.tag == Tag::Float ? FloatSamples(samples)
                                                   : [&]
        {
            Bytes out;
            for (std::int16_t s : samples)
            {
                out.insert(out.end(), c.bits / 8u - 2u, 0);
                out.push_back(static_cast<std::uint8_t>(s & 0xFF));
                out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }
            return out;
        }();
        EXPECT_TRUE(Played() == expected) << c.bits << (c.tag == Tag::Float ? " float" : "");
    }
}

// A playback device that counts how often it was asked for a block it still held: a thread that
// asks again and again while the device plays wakes the processor for nothing.
class CountingPlaybackHandle final : public platform::IWaveDeviceHandle
{
public:
    CountingPlaybackHandle(std::unique_ptr<platform::IWaveDeviceHandle> inner, std::atomic<int>& refused,
                           bool holdsForever)
        : m_inner(std::move(inner)), m_refused(refused), m_bHoldsForever(holdsForever)
    {
    }
    bool Prepare(platform::WaveBlockHeader& header) override { return m_inner->Prepare(header); }
    bool Unprepare(platform::WaveBlockHeader& header) override
    {
        const bool taken = !(m_bHoldsForever && header.IsInQueue()) && m_inner->Unprepare(header);
        if (!taken)
            ++m_refused;
        return taken;
    }
    bool Queue(platform::WaveBlockHeader& header) override
    {
        if (!m_bHoldsForever)
            return m_inner->Queue(header);
        // Held and never played: only a reset gives it back.
        header.dwFlags.fetch_or(platform::kWaveHeaderInQueue);
        m_held.push_back(&header);
        return true;
    }
    bool Start() override { return m_inner->Start(); }
    bool Stop() override { return m_inner->Stop(); }
    bool Reset() override
    {
        for (platform::WaveBlockHeader* header : std::exchange(m_held, {}))
            header->dwFlags.fetch_and(~platform::kWaveHeaderInQueue);
        return m_inner->Reset();
    }
    bool Close() override { return m_inner->Close(); }
    bool HasPlayedOut() override { return m_inner->HasPlayedOut(); }
    bool IsLost() const override { return m_inner->IsLost(); }

private:
    std::unique_ptr<platform::IWaveDeviceHandle> m_inner;
    std::atomic<int>& m_refused;
    const bool m_bHoldsForever;
    std::vector<platform::WaveBlockHeader*> m_held;
};

class CountingPlaybackDevices final : public platform::IWaveDeviceService
{
public:
    CountingPlaybackDevices(const platform::VirtualScenario& scenario, bool holdsForever)
        : m_devices(scenario), m_bHoldsForever(holdsForever)
    {
    }
    int CaptureDeviceCount() const override { return m_devices.CaptureDeviceCount(); }
    std::string CaptureDeviceName(int id) const override { return m_devices.CaptureDeviceName(id); }
    int PlaybackDeviceCount() const override { return m_devices.PlaybackDeviceCount(); }
    std::string PlaybackDeviceName(int id) const override { return m_devices.PlaybackDeviceName(id); }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenCaptureDevice(int id, const platform::WaveDeviceFormat& format,
                      platform::AutoResetEvent& completion) override
    {
        return m_devices.OpenCaptureDevice(id, format, completion);
    }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenPlaybackDevice(int id, const platform::WaveDeviceFormat& format,
                       platform::AutoResetEvent& completion) override
    {
        auto inner = m_devices.OpenPlaybackDevice(id, format, completion);
        if (!inner)
            return nullptr;
        return std::make_unique<CountingPlaybackHandle>(std::move(inner), refused, m_bHoldsForever);
    }
    std::vector<std::uint8_t> Played() const
    {
        const auto out = m_devices.PlaybackOutput(EngineFixture::kDevice);
        return {out.begin(), out.end()};
    }

    std::atomic<int> refused{0};

private:
    platform::VirtualWaveDeviceService m_devices;
    const bool m_bHoldsForever;
};

// The thread sleeps until the device is done with a block (its completion event) instead of asking
// for the block every millisecond: at most about one refused request per block played, where a
// second of sound used to cost hundreds. The whole file is still heard, to its last sample.
TEST_F(PlaybackThread, WaitsForTheDeviceToFinishEachBlockInsteadOfAskingAgainAndAgain)
{
    const auto file = MakePlaybackFile(1, 16000, 16000); // 15.6 blocks, one second in real time
    auto devices = std::make_unique<CountingPlaybackDevices>(
        VirtualScenarioBuilder().Playback(kDevice).ToMemory().RealTime().Build(), false);
    CountingPlaybackDevices& counting = *devices;
    UseDevices(std::move(devices));
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::StopRequest, 1, 20s));
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitNormal);
    EXPECT_TRUE(counting.Played() == file) << "the end of the file is heard";
    // A wait can end on the completion of a block before the one wanted, or on one signalled while
    // the thread was busy: two refusals per block at the very most.
    EXPECT_LE(counting.refused.load(), 2 * 16) << "asked for blocks the device still played";
}

// A device that never finishes a block: Stop still ends the playback at once (the engine's Stop
// wakes the wait), and the blocks were not asked for over and over meanwhile.
TEST_F(PlaybackThread, StopEndsTheWaitForABlockTheDeviceNeverFinishes)
{
    MakePlaybackFile(1, 16000, 64000);
    auto devices = std::make_unique<CountingPlaybackDevices>(
        VirtualScenarioBuilder().Playback(kDevice).ToMemory().Build(), true);
    const CountingPlaybackDevices& counting = *devices;
    UseDevices(std::move(devices));
    ASSERT_TRUE(StartPlayback());
    // Four blocks go to the device; the fifth waits for the first one back.
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 4, 10s));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (counting.refused.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(counting.refused.load(), 1) << "the thread asked for the held block";
    const auto stopping = std::chrono::steady_clock::now();
    Engine().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 500ms) << "Stop wakes the wait";
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitNormal);
    EXPECT_LE(counting.refused.load(), 3) << "a held block is waited for, not asked for";
}

TEST(PlaybackThreadProcedure, EndsAt101WithoutAContext)
{
    EXPECT_EQ(SpeakerThread(nullptr), kPlaybackExitNoContext);
}

} // namespace
} // namespace tesmira::audio::test
