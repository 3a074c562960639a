// The silence a suspended source gives: as the clock passes while it is suspended, the rest when it
// resumes or the recording pauses, never twice, and every stretch counted.

#include "platform/pulse/SuspendedSilence.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesmira::platform
{
namespace
{

using namespace std::chrono_literals;
using Clock = SuspendedSilence::Clock;

struct Step
{
    enum class Kind
    {
        Begin,
        TakeDue,
        End,
    };
    Kind kind;
    std::chrono::milliseconds at;
    std::uint64_t frames; // what TakeDue or End gives
};

struct SilenceCase
{
    const char* name;
    std::vector<Step> steps;
    SilencedStretches total;
};

class SuspendedSilenceTest : public ::testing::TestWithParam<SilenceCase>
{
};

TEST_P(SuspendedSilenceTest, GivesTheSuspensionsTimeOnceAndCountsIt)
{
    using Kind = Step::Kind;
    SuspendedSilence silence(16000);
    const Clock::time_point zero{};
    for (const Step& step : GetParam().steps)
    {
        SCOPED_TRACE(step.at.count());
        switch (step.kind)
        {
        case Kind::Begin:
            silence.Begin(zero + step.at);
            EXPECT_TRUE(silence.Active());
            break;
        case Kind::TakeDue:
            EXPECT_EQ(silence.TakeDue(zero + step.at), step.frames);
            break;
        case Kind::End:
            EXPECT_EQ(silence.End(zero + step.at), step.frames);
            EXPECT_FALSE(silence.Active());
            break;
        }
    }
    EXPECT_EQ(silence.Total().count, GetParam().total.count);
    EXPECT_EQ(silence.Total().frames, GetParam().total.frames);
}

using K = Step::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, SuspendedSilenceTest,
    ::testing::Values(
        SilenceCase{"AllAtTheResume", {{K::Begin, 1000ms, 0}, {K::End, 2500ms, 24000}}, {1, 24000}},
        SilenceCase{"AsTheClockPassesThenTheRest",
                    {{K::Begin, 0ms, 0},
                     {K::TakeDue, 20ms, 320},
                     {K::TakeDue, 20ms, 0},
                     {K::TakeDue, 64ms, 704},
                     {K::End, 100ms, 576}},
                    {1, 1600}},
        // A second notice of the same suspension does not restart it.
        SilenceCase{
            "BegunTwice", {{K::Begin, 0ms, 0}, {K::Begin, 500ms, 0}, {K::End, 1000ms, 16000}}, {1, 16000}},
        SilenceCase{"NotSuspended", {{K::TakeDue, 500ms, 0}, {K::End, 1000ms, 0}}, {0, 0}},
        // A stretch still going counts with what it gave so far.
        SilenceCase{"StillSuspended", {{K::Begin, 0ms, 0}, {K::TakeDue, 250ms, 4000}}, {1, 4000}},
        SilenceCase{"TwoStretches",
                    {{K::Begin, 0ms, 0},
                     {K::End, 250ms, 4000},
                     {K::TakeDue, 400ms, 0},
                     {K::Begin, 1000ms, 0},
                     {K::End, 1500ms, 8000}},
                    {2, 12000}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmira::platform
