#pragma once
// The waveform buffer of the window thread: arriving blocks of 16-bit samples gather here until
// there are enough for the view, which then draws them and the fill count starts again from 0.
// It holds 24000 samples and never writes past its end.

#include <cstdint>
#include <vector>

namespace tesmira::display
{

class CWaveformBuffer
{
public:
    static constexpr int kCapacity = 24000;

    CWaveformBuffer();

    // Appends `count` samples. When they do not fit, the oldest samples make room, so the buffer
    // always ends with the newest sound (a block longer than the buffer keeps its last samples).
    void Append(const std::int16_t* samples, int count);
    // Appends a block of `bytes` bytes of 16-bit samples (an odd last byte is not a sample).
    void AppendBlock(const void* block, int bytes);

    // True when the samples gathered are enough for a hand-over at the display-time position
    // `displayTime` (1 to 500): fill count div position is at least 2.
    [[nodiscard]] bool HandOverDue(int displayTime) const;

    // The samples; the view may rewrite them (it clips −32768 to −32767 in place).
    std::int16_t* Data() { return m_samples.data(); }
    const std::int16_t* Data() const { return m_samples.data(); }
    int Count() const { return m_count; }
    // Sets the fill count to 0 (after a hand-over).
    void Clear() { m_count = 0; }

private:
    void AppendSamples(const char* bytes, int count);

    std::vector<std::int16_t> m_samples;
    int m_count = 0;
};

} // namespace tesmira::display
