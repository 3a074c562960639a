#pragma once
// The elapsed-time text of the time edit: "%i:%05.2f", whole minutes and the remaining seconds; from
// an hour on "%i:%02i:%05.2f", hours, minutes and seconds.

#include <string>

namespace tesmira::transport
{

// Minutes are the seconds divided by 60 and truncated; the rest is printed with two decimals, so
// 65.25 gives "1:05.25", 125.5 gives "2:05.50" and 59.999 rounds up within its minute to "0:60.00".
// An hour or more shows its hours: 3600 gives "1:00:00.00", 9781.2 gives "2:43:01.20".
std::string ElapsedTimeText(float seconds);

} // namespace tesmira::transport
