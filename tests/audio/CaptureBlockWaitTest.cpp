#include "RecordingWaveDevices.h"

#include "audio/CaptureBlockWait.h"

#include <gtest/gtest.h>

namespace tesmira::audio
{
namespace
{

constexpr int kShortWaitMs = 5;

class CaptureBlockWaitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device.SetDeviceId(0);
        m_device.SetCount(6);
        m_device.SetFormat(PcmFormat(1, 16000, 16), 2048);
        ASSERT_TRUE(m_device.Open(PcmFormat(1, 16000, 16)));
        ASSERT_TRUE(m_device.QueueAll());
        ASSERT_TRUE(m_device.Start());
    }

    // The device finishes block `index` once the capture thread has looked at the run flag
    // `afterChecks` times, that is after that many waits.
    std::function<bool()> FinishAfterWaits(int index, int afterChecks)
    {
        return [this, index, afterChecks, checks = 0]() mutable
        {
            if (++checks == afterChecks)
            {
                auto& header = m_device.GetBlock(index)->Header();
                header.dwBytesRecorded = 2048;
                header.dwFlags = (header.dwFlags & ~platform::kWaveHeaderInQueue) | platform::kWaveHeaderDone;
            }
            return true;
        };
    }

    test::RecordingWaveDevices m_service;
    CWaveInDevice m_device{m_service};
};

TEST_F(CaptureBlockWaitTest, ABlockFinishingAfterTwoTimedOutWaitsIsTakenAndTheCountStartsAgain)
{
    CaptureBlockWait first = WaitForCaptureBlock(m_device, 0, FinishAfterWaits(0, 2), kShortWaitMs);
    EXPECT_EQ(first.state, CaptureBlockState::Done);
    EXPECT_EQ(first.timedOutWaits, 2);
    EXPECT_EQ(m_device.GetBlock(0)->GetBytesRecorded(), 2048u);

    // Two more timed-out waits for the next block: four in all, yet the next block is taken too.
    CaptureBlockWait second = WaitForCaptureBlock(m_device, 1, FinishAfterWaits(1, 2), kShortWaitMs);
    EXPECT_EQ(second.state, CaptureBlockState::Done);
    EXPECT_EQ(second.timedOutWaits, 2);
}

TEST_F(CaptureBlockWaitTest, WaitsEndedByTheEventDoNotCount)
{
    // Five times the event is signalled (as when the device finishes some other block) before the
    // block at the index is done: more waits than the limit, but none of them timed out.
    ASSERT_NE(m_service.lastEvent, nullptr);
    platform::AutoResetEvent& event = *m_service.lastEvent;
    event.Set();
    int checks = 0;
    auto signalThenFinish = [&]
    {
        if (++checks < 5)
        {
            event.Set();
        }
        else
        {
            auto& header = m_device.GetBlock(0)->Header();
            header.dwFlags = header.dwFlags | platform::kWaveHeaderDone;
        }
        return true;
    };
    CaptureBlockWait wait = WaitForCaptureBlock(m_device, 0, signalThenFinish, kShortWaitMs);
    EXPECT_EQ(wait.state, CaptureBlockState::Done);
    EXPECT_EQ(wait.timedOutWaits, 0);
    EXPECT_EQ(checks, 5);
}

TEST_F(CaptureBlockWaitTest, GivesUpAfterTheThirdTimedOutWait)
{
    CaptureBlockWait wait = WaitForCaptureBlock(
        m_device, 0, [] { return true; }, kShortWaitMs);
    EXPECT_EQ(wait.state, CaptureBlockState::GaveUp);
    EXPECT_EQ(wait.timedOutWaits, 3);
}

TEST_F(CaptureBlockWaitTest, StopsWhenTheRunFlagIsClearedDuringAWait)
{
    CaptureBlockWait wait = WaitForCaptureBlock(
        m_device, 0, [] { return false; }, kShortWaitMs);
    EXPECT_EQ(wait.state, CaptureBlockState::Stopped);
    EXPECT_EQ(wait.timedOutWaits, 1);
}

TEST_F(CaptureBlockWaitTest, ALostDeviceEndsTheWaitAtOnce)
{
    m_service.log->lost = true;
    CaptureBlockWait wait = WaitForCaptureBlock(
        m_device, 0, [] { return true; }, kShortWaitMs);
    EXPECT_EQ(wait.state, CaptureBlockState::DeviceLost);
    EXPECT_EQ(wait.timedOutWaits, 0);
}

TEST_F(CaptureBlockWaitTest, ABlockFinishedJustBeforeTheLossIsTaken)
{
    // The device finishes the block and goes away between the waiter's two looks: the block is still
    // the recording's, not part of the loss.
    m_service.log->onLostQuery = [this]
    {
        auto& header = m_device.GetBlock(0)->Header();
        header.dwBytesRecorded = 2048;
        header.dwFlags = (header.dwFlags & ~platform::kWaveHeaderInQueue) | platform::kWaveHeaderDone;
        m_service.log->lost = true;
    };
    CaptureBlockWait wait = WaitForCaptureBlock(
        m_device, 0, [] { return true; }, kShortWaitMs);
    EXPECT_EQ(wait.state, CaptureBlockState::Done);
    m_service.log->onLostQuery = nullptr;
}

} // namespace
} // namespace tesmira::audio
