#include "SpeakerThread.h"

#include "audio/BlockSize.h"
#include "audio/CWaveOutDevice.h"
#include "audio/DeviceLossText.h"
#include "audio/EngineTexts.h"
#include "audio/MicrophoneThread.h"
#include "audio/PlaybackFormat.h"
#include "audio/SixteenBitSamples.h"
#include "enhance/COlvekAlg.h"
#include "platform/DebugOutput.h"
#include "platform/IPrompt.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

namespace tesmira::audio
{
namespace
{
using platform::PromptIcon;
using platform::ShowMessage;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Positions count units of PositionUnitFrames frames of PositionFrameBytes (PlaybackFormat.h).
std::uint64_t UnitToByteOffset(std::int32_t unit, std::uint64_t unitFrames, std::uint32_t frameBytes)
{
    return static_cast<std::uint64_t>(std::max(unit, 0)) * unitFrames * frameBytes;
}

std::int32_t ByteOffsetToUnit(std::uint64_t offset, std::uint64_t unitFrames, std::uint32_t frameBytes)
{
    const std::uint64_t unit = offset / frameBytes / unitFrames;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(unit, std::numeric_limits<std::int32_t>::max()));
}

// Runs the enhancement over a block read from the file, in place. 16-bit samples are worked on
// where they are; wider ones through their 16-bit values, so a processed block of a 24- or 32-bit
// file is played at the enhancement's 16-bit precision. 8-bit blocks are handed over as they are,
// as one stream of 16-bit values.
void Enhance(enhance::COlvekAlg& algorithm, std::uint8_t* data, std::uint32_t bytes, SampleKind kind,
             bool agc, std::int16_t* scratch)
{
    if (!IsWideSample(kind))
    {
        algorithm.Apply(reinterpret_cast<std::int16_t*>(data), bytes / 2, agc);
        return;
    }
    const std::size_t count = ToSixteenBit(data, bytes, kind, scratch);
    algorithm.Apply(scratch, static_cast<std::uint32_t>(count), agc);
    FromSixteenBit(scratch, count, kind, data);
}

// The bytes the window's view gets for a block: 16-bit values for wide samples, the block's own bytes
// otherwise.
void FillNotice(BlockArrivedNotice& notice, const std::uint8_t* data, std::uint32_t bytes, SampleKind kind,
                std::int16_t* scratch)
{
    if (!IsWideSample(kind))
    {
        notice.bytes.assign(data, data + bytes);
        return;
    }
    const std::size_t count = ToSixteenBit(data, bytes, kind, scratch);
    const auto* first = reinterpret_cast<const std::uint8_t*>(scratch);
    notice.bytes.assign(first, first + count * sizeof(std::int16_t));
}

// How long one wait for a block lasts before the run flag is looked at again. The device signals
// its completion event for every block it is done with (and when it is reset or lost), and Stop sets
// the same event, so the wait normally ends well before this.
constexpr int kBlockWaitMs = 1000;

// Takes a block back from the device, waiting on the device's completion event while the device
// still plays it: the thread wakes when a block is done, not every few milliseconds to ask. Gives up
// only when the run flag is cleared, so a device that never finishes cannot hold the thread forever.
bool TakeBlockBack(CWaveOutDevice& device, CWaveBlock& block, const CAudioThreadContext& run)
{
    while (!device.ReleaseBlock(block))
    {
        if (!run.Running())
            return false;
        device.WaitForEvent(kBlockWaitMs);
    }
    return true;
}

// Waits until the device has played every block written to it and its own buffer has been heard
// (or the run flag is cleared: Stop stays immediate). A device that never says it has played out is
// given up on after kPlayOutLimitMs, so the end of a file cannot hold the thread.
constexpr int kPlayOutLimitMs = 5000;

void PlayOut(CWaveOutDevice& device, const CAudioThreadContext& run)
{
    for (int i = 0; i < device.GetCount(); ++i)
        if (!TakeBlockBack(device, *device.GetBlock(i), run))
            return;
    for (int waited = 0; waited < kPlayOutLimitMs && run.Running() && !device.HasPlayedOut(); waited += 5)
        SleepMs(5);
}

// The file is still being written (a decoding under way): its data not there yet is waited for, not
// taken for its end. True when the caller should read again; false once the writer is done and the
// data read to its last byte, which is then the end as for any file.
constexpr std::chrono::milliseconds kGrowthPatience{50};

bool WaitForGrowth(CWaveFileReader& reader, GrowingWave& growing)
{
    // The state first: a writer that was done before the data was measured anew left nothing behind it.
    const GrowingWave::State state = growing.Current();
    if (reader.Regrow())
        return true;
    if (state != GrowingWave::State::Growing)
        return false;
    growing.WaitForMore(kGrowthPatience);
    return true;
}

// The device went away (unplugged, the sound server gone): the playback ends before the end of the
// file. The window is asked to stop; the engine shows why once it has stopped this thread.
int EndOnLostDevice(CWaveOutDevice& device, CAudioThreadContext& run)
{
    const platform::DeviceLoss loss = device.Loss();
    device.Reset();
    device.Close();
    run.m_reports.Add(
        platform::PromptRequest{PlaybackLossText(loss), caption::kTesmiraRecording, PromptIcon::Error});
    run.m_pShared->m_notify.PostStopRequest();
    platform::OutputDebugText(text::kExitingSpeakerThread);
    return kPlaybackExitDeviceLost;
}
} // namespace

int SpeakerThread(std::shared_ptr<CAudioThreadContext> run)
{
    if (run == nullptr || run->m_pReader == nullptr || run->m_pShared == nullptr ||
        run->m_pDevices == nullptr || !run->m_pReader->IsOpen())
        return kPlaybackExitNoContext;
    CEngineShared& shared = *run->m_pShared;
    CWaveFileReader& reader = *run->m_pReader;

    const std::uint16_t channels = reader.Channels();
    const std::uint32_t rate = reader.SamplesPerSec();
    const std::uint16_t bits = reader.BitsPerSample();
    enhance::COlvekAlg algorithm(rate, bits, 0);
    // The device plays the file's channels, rate and bits: integer PCM whatever tag the file has,
    // floats when it holds floats.
    const SampleKind kind = SampleKindOf(reader);
    const PcmFormat format = PlaybackDeviceFormat(reader);
    const int blockSize = BlockSizeForRate(rate);
    // Every block carries whole frames: one that ended inside a frame would lose that frame's start
    // at the device and rotate the channels of everything after it.
    const int readSize = WholeFrameBytes(blockSize, format.nBlockAlign);
    assert(readSize > 0 && readSize <= blockSize); // what a read brings must fit one block
    const std::uint32_t positionFrameBytes = PositionFrameBytes(channels, bits);
    // A file still being written is counted as the window counts it: by the length it is expected to have.
    GrowingWave* const growing = run->m_pGrowing.get();
    const std::uint64_t unitFrames =
        PositionUnitFrames(growing != nullptr ? growing->ExpectedFrames() : PositionFrameCount(reader));

    CWaveOutDevice device(*run->m_pDevices);
    device.SetCount(kPlaybackBlockCount);
    device.SetFormat(format, blockSize);
    device.SetDeviceId(run->m_iDeviceId);
    const StopWakesTheWait stopWakes(*run, device.Event());

    // A file without channels has no frames to play; the device is not asked.
    if (channels == 0 || !device.Open(format))
    {
        // Nothing is left to wait for but the box: the window returns to Ready at once and stays
        // usable while the box says why.
        run->MarkOnlyABoxLeft(kPlaybackExitOpenFailed);
        shared.m_notify.PostStopRequest();
        const std::string unavailable = run->m_pDevices->Unavailable();
        ShowMessage(!unavailable.empty() ? unavailable : std::string(text::kUnableToOpenPlaybackDevice),
                    caption::kSpeakerThread, PromptIcon::Error);
        return kPlaybackExitOpenFailed;
    }
    device.ResetEvent();

    std::array<std::uint8_t, kMaxBlockBytes> readBuffer{};
    std::array<std::int16_t, kMaxBlockBytes / 2> sixteenBit{};
    int ringIndex = 0;
    std::int32_t lastPosition = 0;
    bool endReached = false;
    // Set when the file was started over and nothing has been read since: a looping file with no
    // sound in it would otherwise start over again and again, spinning without rest until Stop. A
    // playback that meets the end at once (started with the slider at the very end) still starts over.
    bool startedOverEmpty = false;
    while (run->Running())
    {
        if (endReached || shared.m_transportState.load() != TransportState::Replaying)
        {
            // Woken at once by Stop and by a change of the transport state; a block the device
            // finishes meanwhile only makes the thread look again.
            device.WaitForEvent(kIdleSleepMs);
            continue;
        }

        const std::int32_t sliderPosition = shared.m_position.Load();
        if (sliderPosition != lastPosition)
            (void)reader.SeekData(UnitToByteOffset(sliderPosition, unitFrames,
                                                   positionFrameBytes)); // refused: plays on from here
        const std::uint32_t bytes = reader.Read(readBuffer.data(), static_cast<std::uint32_t>(readSize));
        lastPosition = ByteOffsetToUnit(reader.Position(), unitFrames, positionFrameBytes);

        if (bytes == 0)
        {
            if (growing != nullptr && WaitForGrowth(reader, *growing))
                continue;
            if (shared.m_bLoopPlayback.load() && !startedOverEmpty)
            {
                startedOverEmpty = true;
                (void)reader.SeekData(0); // refused: the next read ends the playback as without a loop
                continue;
            }
            // Let the device play what it still holds before asking the window to stop: the window's
            // stop resets the device, which would cut the end of the file off.
            PlayOut(device, *run);
            if (device.IsLost())
                return EndOnLostDevice(device, *run);
            SleepMs(kIdleSleepMs);
            shared.m_notify.PostStopRequest();
            endReached = true;
            continue;
        }

        startedOverEmpty = false;
        if (!shared.m_bApplyAlgsAtRecordingTime.load())
        {
            const bool agc = shared.m_bApplyAGC.load();
            if (agc || shared.m_bApplyNR.load())
                Enhance(algorithm, readBuffer.data(), bytes, kind, agc, sixteenBit.data());
        }

        CWaveBlock& block = *device.GetBlock(ringIndex);
        if (!TakeBlockBack(device, block, *run))
            break;
        // The read asks for at most readSize, the block's whole frames.
        assert(bytes <= static_cast<std::uint32_t>(block.GetSize()));
        std::memcpy(block.GetData(), readBuffer.data(), bytes);
        block.SetBufferLength(bytes);
        // An unprepared block is refused by WriteBlock, which is where a refusal is heard of.
        (void)device.PrepareBlock(block);
        ringIndex = CWaveBlockRing::NextIndex(ringIndex, device.GetCount());
        if (!device.WriteBlock(block) && !device.IsLost())
            platform::OutputDebugText(text::kPlaybackBlockRefused);
        // A device that went away takes nothing more: the rest of the file must not "play" in no
        // time as if it had been heard.
        if (device.IsLost())
            return EndOnLostDevice(device, *run);

        if (!run->Running())
            break;

        const auto elapsed =
            static_cast<float>(static_cast<double>(reader.Position() / positionFrameBytes) / rate);
        shared.m_fElapsedSeconds.store(elapsed);
        shared.m_position.Publish(sliderPosition, lastPosition);
        BlockArrivedNotice notice;
        FillNotice(notice, readBuffer.data(), bytes, kind, sixteenBit.data());
        notice.elapsedSeconds = elapsed;
        shared.m_notify.PostBlockArrived(std::move(notice));
    }

    device.Reset();
    device.Close();
    platform::OutputDebugText(text::kExitingSpeakerThread);
    return kPlaybackExitNormal;
}

} // namespace tesmira::audio
