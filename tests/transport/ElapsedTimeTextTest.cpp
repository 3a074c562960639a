#include "transport/ElapsedTimeText.h"

#include <gtest/gtest.h>

namespace tesmira::transport
{
namespace
{

struct TimeCase
{
    float seconds;
    const char* text;
};

class ElapsedTimeTextTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(ElapsedTimeTextTest, FormatsMinutesAndSecondsWithTwoDecimals)
{
    EXPECT_EQ(ElapsedTimeText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ElapsedTimeTextTest,
                         ::testing::Values(TimeCase{0.0f, "0:00.00"}, TimeCase{65.25f, "1:05.25"},
                                           TimeCase{62.5f, "1:02.50"},
                                           // rounding within the minute: the seconds print as 60.00
                                           TimeCase{59.999f, "0:60.00"}, TimeCase{125.5f, "2:05.50"},
                                           TimeCase{0.064f, "0:00.06"}, TimeCase{3599.5f, "59:59.50"},
                                           // from an hour on, hours, minutes and seconds
                                           TimeCase{3600.0f, "1:00:00.00"}, TimeCase{3661.5f, "1:01:01.50"},
                                           TimeCase{9781.2f, "2:43:01.20"},
                                           TimeCase{36000.25f, "10:00:00.25"}));

} // namespace
} // namespace tesmira::transport
