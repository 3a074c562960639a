// The playback thread through the engine, on virtual playback devices.

#include "EngineTestSupport.h"

#include "audio/EngineTexts.h"
#include "audio/SpeakerThread.h"
#include "enhance/COlvekAlg.h"
#include "platform/virtual/VirtualScenarioBuilder.h"

#include <thread>

namespace tesmira::audio::test
{
namespace
{
using platform::PromptIcon;
using platform::VirtualScenarioBuilder;
using Kind = EngineEvent::Kind;

class PlaybackThread : public EngineFixture
{
protected:
    // A playback file of `frames` frames of the test signal; returns its sample bytes.
    std::vector<std::uint8_t> MakePlaybackFile(std::uint16_t channels, std::uint32_t rate, std::size_t frames)
    {
        const auto samples = TestSignal(frames * channels, 11);
        WriteWav(m_config.PlaybackWavFile, PcmFormat(channels, rate, 16), samples);
        return AsBytes(samples);
    }
    void UseFastDevice() { UseScenario(VirtualScenarioBuilder().Playback(kDevice).ToMemory().Fast().Build()); }
    void UseRealTimeDevice() { UseScenario(VirtualScenarioBuilder().Playback(kDevice).ToMemory().RealTime().Build()); }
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
    EXPECT_EQ(events[63].wParam, 0);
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
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 2048, played.begin() + static_cast<std::ptrdiff_t>(file.size())));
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
    EXPECT_EQ(m_log.Events().back().wParam, 0);
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitNormal);
}

struct PositionCase
{
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
    std::int32_t slider;        // set while Ready: the playback starts there
    std::size_t firstByte;      // where the first block is read from
    std::size_t blockBytes;
    std::int32_t positionAfter; // last position after the first block
};

class PlaybackPosition : public PlaybackThread, public ::testing::WithParamInterface<PositionCase>
{
};

TEST_P(PlaybackPosition, FramesCountTwoBytesPerChannel)
{
    const PositionCase& c = GetParam();
    const auto file = MakePlaybackFile(c.channels, c.rate, 64000);
    UseRealTimeDevice();
    Engine().Position().Store(c.slider);
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 1, 10s));
    Engine().SetTransportState(kStatePauseReplaying);
    const auto first = m_log.Of(Kind::Block).front().block;
    Engine().Stop();

    ASSERT_EQ(first.bytes.size(), c.blockBytes);
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(c.firstByte)));
    EXPECT_FLOAT_EQ(first.elapsedSeconds, static_cast<float>(static_cast<double>(c.positionAfter) / c.rate));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackPosition,
                         ::testing::Values(PositionCase{"MonoFromStart", 1, 16000, 0, 0, 2048, 1024},
                                           PositionCase{"MonoFrom32000", 1, 16000, 32000, 64000, 2048, 33024},
                                           PositionCase{"Stereo44kFromStart", 2, 44100, 0, 0, 8192, 2048},
                                           PositionCase{"Stereo44kFrom1000", 2, 44100, 1000, 4000, 8192, 3048}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackThread, MovingTheSliderWhilePlayingReadsFromTheNewPlace)
{
    const auto file = MakePlaybackFile(1, 16000, 64000);
    UseRealTimeDevice();
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 3, 10s));
    // The user drags the slider (Seeking) and lets go at frame 32000.
    Engine().SetTransportState(kStateSeeking);
    std::this_thread::sleep_for(150ms);
    const std::size_t before = m_log.Count(Kind::Block);
    Engine().Position().Store(32000);
    Engine().SetTransportState(kStateReplaying);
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
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Block, 8, 10s));
    Engine().SetTransportState(kStatePauseReplaying);
    std::this_thread::sleep_for(150ms); // the thread sees the pause within one idle turn
    const std::size_t playedAtPause = Played().size();
    const std::size_t blocksAtPause = m_log.Count(Kind::Block);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(m_log.Count(Kind::Block), blocksAtPause);
    EXPECT_LE(Played().size() - playedAtPause, 4u * 2048u);
    EXPECT_EQ(Played().size(), blocksAtPause * 2048u); // everything written has played out

    Engine().SetTransportState(kStateReplaying);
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
    } cases[] = {{false, true, false, true}, {false, false, true, true}, {true, true, true, false}, {false, false, false, false}};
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

TEST_F(PlaybackThread, AFailedOpenPostsTheStopRequestFirstThenShowsItsBox)
{
    MakePlaybackFile(1, 16000, 4000);
    UseScenario(VirtualScenarioBuilder().Playback(kDevice).OpenFails().Build());
    ASSERT_TRUE(StartPlayback());
    ASSERT_TRUE(m_log.WaitFor(Kind::Box, 1, 10s));
    Engine().Stop();
    EXPECT_EQ(Engine().ThreadExitCode(), kPlaybackExitOpenFailed);
    const auto events = m_log.Events();
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].kind, Kind::StopRequest);
    EXPECT_EQ(events[0].wParam, 0);
    EXPECT_EQ(events[1].box.text, "Unable to open USB device for playing\nStopping test");
    EXPECT_EQ(events[1].box.caption, "SpeakerThread");
    EXPECT_EQ(events[1].box.icon, PromptIcon::Error);
}

TEST(PlaybackThreadProcedure, EndsAt101WithoutAContext)
{
    EXPECT_EQ(SpeakerThread(nullptr), kPlaybackExitNoContext);
}

} // namespace
} // namespace tesmira::audio::test
