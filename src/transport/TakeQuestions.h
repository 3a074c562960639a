#pragma once
// The questions about a take the user has not answered for: offered at start, and asked before a
// new recording would replace it. Both name the take by its length and when it was recorded.

#include "audio/CUnansweredTake.h"

#include <ctime>
#include <string>

namespace tesmira::transport
{

// The button words of both questions; the answers stay Yes (save as), No (discard) and Cancel.
inline constexpr const char* kSaveTakeButton = "&Save as ...";
inline constexpr const char* kDiscardTakeButton = "&Discard";
inline constexpr const char* kLaterButton = "&Later";

// "M:SS" below an hour, "H:MM:SS" from an hour on; a started second counts.
std::string TakeLengthText(double seconds);
// The local date and time, "YYYY-MM-DD HH:MM".
std::string TakeTimeText(std::time_t when);

// At start: the take is still there, unsaved.
std::string TakeOfferText(const audio::TakeLook& take);
// At Record: the new recording would replace it.
std::string ReplaceTakeText(const audio::TakeLook& take);

} // namespace tesmira::transport
