/*
 * Words both questions from the same two parts, the take's length and its local recording time, so
 * the two describe a take alike.
 */
#include "TakeQuestions.h"

#include <cmath>
#include <cstdio>

namespace tesmira::transport
{

std::string TakeLengthText(double seconds)
{
    // Rounding up comes before the form is chosen: 61.2 gives 62 and "1:02", while 3599.5 gives
    // 3600 and so "1:00:00". Zero, negative and NaN lengths give "0:00".
    const long long whole = seconds > 0.0 ? static_cast<long long>(std::ceil(seconds)) : 0;
    char text[48];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

std::string TakeTimeText(std::time_t when)
{
    // A time that can't be converted still has to read on after "recorded" in both questions,
    // hence a phrase.
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr)
        return "at an unknown time";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string TakeOfferText(const audio::TakeLook& take)
{
    return "The last recording was never saved (" + TakeLengthText(take.seconds) + " long, recorded " +
           TakeTimeText(take.recordedAt) +
           ").\n\n\"Save as ...\" keeps it under a name of its own; \"Discard\" lets the next recording "
           "replace it. \"Later\": you are asked again before a recording replaces it.";
}

std::string ReplaceTakeText(const audio::TakeLook& take)
{
    return "The last recording was never saved (" + TakeLengthText(take.seconds) + " long, recorded " +
           TakeTimeText(take.recordedAt) + "). A new recording replaces it.\n\nSave it first, or discard it?";
}

} // namespace tesmira::transport
