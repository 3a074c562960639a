#pragma once
// Waits for a condition another thread brings about, looking every few milliseconds, with a deadline
// generous enough for a loaded machine: what a test would otherwise guess with a fixed sleep.

#include <chrono>
#include <functional>
#include <thread>

namespace tesmira::test
{

// True as soon as `done` holds; false once `limit` has passed without it.
inline bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace tesmira::test
