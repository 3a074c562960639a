#pragma once
// The pure pieces of the connection's life after the sound server went away (see
// docs/pulse-backend.md, "When the server goes away"): when to try again, and what to tell a user who
// presses Record or Play meanwhile. Kept apart from the libpulse calls so both are tested with tables.

#include <chrono>
#include <optional>
#include <string>

namespace tesmira::platform
{

// How long to wait before connection attempt `attempt` (0 for the first after the server went away):
// a quarter of a second, doubled at every attempt up to two seconds; nullopt once five minutes of
// attempts have failed (the server is taken to be gone for good; the next Record or Play tries again).
std::optional<std::chrono::milliseconds> PulseReconnectDelay(int attempt);

// What Record and Play say while no server answers the connection: `reason` is libpulse's own word for
// the last attempt's failure ("Connection refused").
std::string PulseServerNotRunningText(const std::string& reason);

} // namespace tesmira::platform
