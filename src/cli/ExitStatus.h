#pragma once
// Exit statuses of the tesmira tool.

namespace tesmira::cli
{

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // the command ran and failed (a file that does not open, ...)
inline constexpr int kExitUsage = 2;   // the command line is wrong

} // namespace tesmira::cli
