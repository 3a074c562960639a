/*
 * Drives the capture and playback wrappers against a fake device service and checks both their
 * results and the calls that reach the device. The fake logs calls by name and in order, so a test
 * can compare a whole sequence, and its log outlives the wrapper under test. A wrapper needs a
 * device id before it opens, has its ring of blocks once open, and gives prepared blocks back
 * before it closes the device. Tests clear or copy the log between steps so that a comparison
 * covers one step alone.
 */
#include "RecordingWaveDevices.h"

#include "audio/CWaveInDevice.h"
#include "audio/CWaveOutDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tesmira::audio
{
namespace
{

using test::RecordingWaveDevices;
using Calls = std::vector<std::string>;

// Gives 0 for a name that is not in the log, which is how a test states that a call was not made.
long CountOf(const Calls& calls, const std::string& name)
{
    return std::count(calls.begin(), calls.end(), name);
}

// The count and block size are reported before any block exists: GetBlock(0) is null until a
// format is set or the device is opened, so a count of 10 is no promise of memory.
TEST(WaveDeviceWrapper, StartsWithPlaceholderRingAndNoDevice)
{
    RecordingWaveDevices service;
    CWaveInDevice device(service);
    EXPECT_EQ(device.GetDeviceId(), -1);
    EXPECT_EQ(device.GetCount(), 10);
    EXPECT_EQ(device.GetBlockSize(), 1024);
    EXPECT_EQ(device.GetFormat(), PcmFormat(1, 11025, 16));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetBlock(0), nullptr);
    EXPECT_FALSE(device.Open(PcmFormat(1, 16000, 16))) << "id -1 is no device";
}

TEST(WaveDeviceWrapper, SetFormatCopiesWithoutExtraSizeAndAllocates)
{
    RecordingWaveDevices service;
    CWaveOutDevice device(service);
    PcmFormat format(2, 44100, 16);
    format.cbSize = 22;
    // The count comes first because SetFormat allocates the ring from it: with 4 blocks, index 3
    // is the last one.
    device.SetCount(4);
    device.SetFormat(format, 8192);
    EXPECT_EQ(device.GetFormat().cbSize, 0);
    EXPECT_EQ(device.GetFormat().nSamplesPerSec, 44100u);
    ASSERT_NE(device.GetBlock(3), nullptr);
    EXPECT_EQ(device.GetBlock(3)->GetSize(), 8192);
}

TEST(WaveDeviceWrapper, OpeningTwiceFailsAndTheDeviceStaysOpenOnce)
{
    RecordingWaveDevices service;
    CWaveInDevice capture(service);
    capture.SetDeviceId(0);
    ASSERT_TRUE(capture.Open(PcmFormat(1, 16000, 16)));
    EXPECT_FALSE(capture.Open(PcmFormat(1, 16000, 16)));
    EXPECT_TRUE(capture.IsOpen());
    // The refused second Open does not get as far as the service, whose counter stays at 1. The
    // playback wrapper below shares that service and brings it to 2.
    EXPECT_EQ(service.opens, 1);
    EXPECT_EQ(service.lastFormat, (platform::WaveDeviceFormat{1, 16000, 16}));

    CWaveOutDevice playback(service);
    playback.SetDeviceId(0);
    ASSERT_TRUE(playback.Open(PcmFormat(2, 44100, 16)));
    EXPECT_FALSE(playback.Open(PcmFormat(2, 44100, 16)));
    EXPECT_EQ(service.opens, 2);
}

TEST(WaveDeviceWrapper, CloseOnAClosedWrapperDoesNothing)
{
    RecordingWaveDevices service;
    CWaveInDevice capture(service);
    // Choosing a count is no device call, so the log is still empty after both closes.
    capture.SetCount(6);
    EXPECT_TRUE(capture.Close());
    CWaveOutDevice playback(service);
    playback.SetCount(4);
    playback.Close();
    EXPECT_TRUE(service.log->calls.empty());

    // Closing twice: the second close is a no-op too.
    capture.SetDeviceId(0);
    ASSERT_TRUE(capture.Open(PcmFormat(1, 16000, 16)));
    EXPECT_TRUE(capture.Close());
    // A copy, not a reference: the comparison after the second close would otherwise hold the log
    // against itself.
    const Calls afterFirst = service.log->calls;
    EXPECT_TRUE(capture.Close());
    EXPECT_EQ(service.log->calls, afterFirst);
    EXPECT_FALSE(capture.IsOpen());
}

TEST(WaveDeviceWrapper, CaptureCloseReleasesEveryBlockThenClosesAndReportsFailures)
{
    RecordingWaveDevices service;
    CWaveInDevice capture(service);
    capture.SetDeviceId(0);
    capture.SetCount(3);
    ASSERT_TRUE(capture.Open(PcmFormat(1, 16000, 16)));
    ASSERT_TRUE(capture.QueueAll());
    // Each block is prepared and queued before the next one is touched, so a refusal part way
    // leaves the later blocks unprepared.
    EXPECT_EQ(service.log->calls, (Calls{"prepare", "queue", "prepare", "queue", "prepare", "queue"}));
    service.log->calls.clear();

    // Still held by the device: the releases and the close are refused, yet the wrapper is closed.
    EXPECT_FALSE(capture.Close());
    // A false from Close reports the refusals but is no invitation to try again: the device object
    // is already gone, and the Open below starts afresh with the same wrapper.
    EXPECT_FALSE(capture.IsOpen());
    EXPECT_EQ(service.log->calls, (Calls{"unprepare", "unprepare", "unprepare", "close", "destroyed"}));

    service.log->calls.clear();
    ASSERT_TRUE(capture.Open(PcmFormat(1, 16000, 16)));
    (void)capture.QueueAll(); // what it did is what the test looks at next
    capture.Stop();
    // Reset makes the device hand its blocks back. Without it the unprepare calls would be refused
    // as they were above.
    capture.Reset();
    EXPECT_TRUE(capture.Close()) << "after a reset every block comes back";
}

TEST(WaveDeviceWrapper, QueueAllStopsAtTheFirstRefusal)
{
    RecordingWaveDevices service;
    CWaveInDevice capture(service);
    capture.SetDeviceId(0);
    capture.SetCount(3);
    EXPECT_FALSE(capture.QueueAll()) << "not open";
    ASSERT_TRUE(capture.Open(PcmFormat(1, 16000, 16)));
    // Block 1 is already held, so handing it over again is refused and block 2 is never touched.
    (void)capture.PrepareBlock(*capture.GetBlock(1)); // what it did is what the test looks at next
    (void)capture.AddBlock(*capture.GetBlock(1));     // what it did is what the test looks at next
    // Cleared after the setup, so the log begins with QueueAll's own calls: block 0 goes through,
    // block 1 is prepared again and refused when queued. The last header seen is block 1's, which
    // shows where the loop ended.
    service.log->calls.clear();
    service.log->seen.clear();
    EXPECT_FALSE(capture.QueueAll());
    EXPECT_EQ(service.log->calls, (Calls{"prepare", "queue", "prepare", "queue"}));
    EXPECT_EQ(service.log->seen.back(), &capture.GetBlock(1)->Header());
}

TEST(WaveDeviceWrapper, ReleasingANeverPreparedPlaybackBlockSucceedsAtOnce)
{
    RecordingWaveDevices service;
    CWaveOutDevice playback(service);
    playback.SetDeviceId(0);
    playback.SetCount(4);
    ASSERT_TRUE(playback.Open(PcmFormat(1, 16000, 16)));
    EXPECT_TRUE(playback.ReleaseBlock(*playback.GetBlock(0)));
    EXPECT_EQ(CountOf(service.log->calls, "unprepare"), 0) << "the device is not asked";

    // A block the device still plays is refused until the device has finished with it.
    CWaveBlock& block = *playback.GetBlock(1);
    ASSERT_TRUE(playback.PrepareBlock(block));
    ASSERT_TRUE(playback.WriteBlock(block));
    EXPECT_FALSE(playback.ReleaseBlock(block));
    playback.Reset();
    EXPECT_TRUE(playback.ReleaseBlock(block));
    EXPECT_FALSE(block.IsPrepared());
}

TEST(WaveDeviceWrapper, PlaybackCloseReleasesOnlyPreparedBlocks)
{
    RecordingWaveDevices service;
    CWaveOutDevice playback(service);
    playback.SetDeviceId(0);
    playback.SetCount(4);
    ASSERT_TRUE(playback.Open(PcmFormat(1, 16000, 16)));
    (void)playback.PrepareBlock(*playback.GetBlock(2)); // what it did is what the test looks at next
    service.log->calls.clear();
    playback.Close();
    EXPECT_EQ(service.log->calls, (Calls{"unprepare", "close", "destroyed"}));
    EXPECT_FALSE(playback.IsOpen());
}

TEST(WaveDeviceWrapper, DestroyingAnOpenWrapperResetsReleasesAndClosesBeforeFreeingBlocks)
{
    struct Case
    {
        const char* what;
        bool capture;
    };
    for (const Case& c : {Case{"capture", true}, Case{"playback", false}})
    {
        RecordingWaveDevices service;
        {
            // Held through the base type, so the teardown under test is the one that runs when an
            // owner knows just the base class.
            std::unique_ptr<CWaveDevice> device;
            if (c.capture)
            {
                auto capture = std::make_unique<CWaveInDevice>(service);
                capture->SetDeviceId(0);
                capture->SetCount(6);
                ASSERT_TRUE(capture->Open(PcmFormat(1, 16000, 16)));
                // As after a failed queue-all: blocks held by the open device.
                ASSERT_TRUE(capture->QueueAll());
                device = std::move(capture);
            }
            else
            {
                auto playback = std::make_unique<CWaveOutDevice>(service);
                playback->SetDeviceId(0);
                playback->SetCount(6);
                ASSERT_TRUE(playback->Open(PcmFormat(1, 16000, 16)));
                for (int i = 0; i < 6; ++i)
                {
                    (void)playback->PrepareBlock(
                        *playback->GetBlock(i)); // what it did is what the test looks at next
                    (void)playback->WriteBlock(
                        *playback->GetBlock(i)); // what it did is what the test looks at next
                }
                device = std::move(playback);
            }
            // The last statement before the scope ends: what the log holds afterwards comes from
            // the destructor alone.
            service.log->calls.clear();
        }
        // The reset has to come first, since blocks still held by the device cannot be unprepared.
        // Then follow the six blocks of the ring, and the close last, while the block memory still
        // exists.
        const Calls expected = {"reset",     "unprepare", "unprepare", "unprepare", "unprepare",
                                "unprepare", "unprepare", "close",     "destroyed"};
        EXPECT_EQ(service.log->calls, expected) << c.what;
    }
}

TEST(WaveDeviceWrapper, ReportsALostDevice)
{
    RecordingWaveDevices service;
    CWaveInDevice capture(service);
    EXPECT_FALSE(capture.IsLost()) << "no device";
    capture.SetDeviceId(0);
    ASSERT_TRUE(capture.Open(PcmFormat(1, 16000, 16)));
    EXPECT_FALSE(capture.IsLost());
    // Flipped while the device is open and with no wrapper call in between, so IsLost cannot
    // answer from what it learned at Open.
    service.log->lost = true;
    EXPECT_TRUE(capture.IsLost());
}

} // namespace
} // namespace tesmira::audio
