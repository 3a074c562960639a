/*
 * Keeps the two one-time changes of a run, playable and ended, and tells a player of the growing
 * file how the run came out.
 */
#include "ConversionRun.h"

#include "audio/CWaveFileReader.h"
#include "audio/GrowingWave.h"

#include <algorithm>

namespace tesmira::conversion
{

void ConversionRun::Finish(ConversionResult result)
{
    if (m_bEnded)
        return;
    // Set before the signal, so a slot already sees IsEnded and the result.
    m_bEnded = true;
    m_result = std::move(result);
    emit Ended();
}

void SettleGrowing(audio::GrowingWave* growing, const ConversionResult& result)
{
    if (growing == nullptr)
        return;
    if (result.outcome == ConversionOutcome::Converted)
        growing->MarkWhole();
    else
        growing->MarkAbandoned();
}

bool CanStartPlaying(const std::string& path)
{
    // The rest comes far faster than it plays.
    audio::CWaveFileReader reader;
    // At 176400 bytes per second that many bytes must be there; a rate of 0 still needs one.
    return reader.Open(path) && reader.Channels() != 0 && reader.SamplesPerSec() != 0 &&
           reader.DataSize() >= std::max<std::uint64_t>(reader.AvgBytesPerSec(), 1);
}

void ConversionRun::MarkPlayable()
{
    if (m_bEnded || m_bPlayable)
        return;
    m_bPlayable = true;
    emit Playable();
}

} // namespace tesmira::conversion
