#pragma once
// The position slider's value, shared between the window and the playback thread without either
// waiting for the other. The window copies the value into its slider (and writes it when the user
// moves the slider); the playback thread reads it before every block and publishes the position it
// reached after every block. Positions are sample frames.

#include <atomic>
#include <cstdint>

namespace tesmira::audio
{

class CPositionExchange
{
public:
    std::int32_t Load() const { return m_value.load(); }
    // The window: the user moved the slider (or the window reset it).
    void Store(std::int32_t frames) { m_value.store(frames); }
    // The playback thread: publishes `reached` unless the value has changed since the thread read
    // `seen`, i.e. unless the user moved the slider meanwhile (that move is then seen next turn).
    bool Publish(std::int32_t seen, std::int32_t reached)
    {
        return m_value.compare_exchange_strong(seen, reached);
    }

private:
    std::atomic<std::int32_t> m_value{0};
};

} // namespace tesmira::audio
