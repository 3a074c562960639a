#pragma once
// Scheduling priority of the calling thread. The audio threads run one step above normal so that a
// busy desktop does not starve the capture of blocks; where the OS refuses (no permission to lower
// the nice value), they simply run at normal priority.

namespace tesmira::platform
{

// Lowers the calling thread's nice value by kAboveNormalNiceSteps. Returns whether it was allowed.
[[nodiscard]] bool RaiseCurrentThreadAboveNormal();

// Five nice levels give a thread roughly three times the CPU share of a normal one under contention.
inline constexpr int kAboveNormalNiceSteps = 5;

} // namespace tesmira::platform
