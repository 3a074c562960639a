// When the connection tries to reach a server that went away, and what Record and Play say meanwhile.

#include "platform/pulse/PulseReconnection.h"

#include <gtest/gtest.h>

namespace tesmira::platform
{
namespace
{

using namespace std::chrono_literals;

TEST(PulseReconnection, PausesGrowFromAQuarterSecondToTwoSecondsAndEndAfterFiveMinutes)
{
    struct Case
    {
        int attempt;
        std::optional<std::chrono::milliseconds> delay;
    };
    const Case cases[] = {
        {0, 250ms},   {1, 500ms},    {2, 1000ms},         {3, 2000ms},          {4, 2000ms},
        {40, 2000ms}, {152, 2000ms}, {153, std::nullopt}, {1000, std::nullopt}, {-1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PulseReconnectDelay(c.attempt), c.delay) << "attempt " << c.attempt;

    // A restart (seconds) is always waited out; a server gone for good is given up on.
    std::chrono::milliseconds total{0};
    int attempts = 0;
    while (const auto delay = PulseReconnectDelay(attempts))
    {
        total += *delay;
        ++attempts;
    }
    EXPECT_GE(total, 5min);
    EXPECT_LT(total, 6min);
}

TEST(PulseReconnection, TheNotRunningTextGivesTheReasonAndWhatToDo)
{
    struct Case
    {
        const char* reason;
        const char* opening;
    };
    const Case cases[] = {
        {"Connection refused", "The sound server is not running (Connection refused). Start "},
        {"Connection terminated", "The sound server is not running (Connection terminated). Start "},
        {"", "The sound server is not running (no answer). Start "},
    };
    for (const Case& c : cases)
    {
        const std::string text = PulseServerNotRunningText(c.reason);
        EXPECT_EQ(text.rfind(c.opening, 0), 0u) << text;
        EXPECT_NE(text.find("systemctl --user start pipewire-pulse"), std::string::npos) << text;
        EXPECT_NE(text.find("finds it by itself"), std::string::npos) << text;
    }
}

} // namespace
} // namespace tesmira::platform
