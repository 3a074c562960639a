#include "ConversionRun.h"

namespace tesmira::conversion
{

void ConversionRun::Finish(ConversionResult result)
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_result = std::move(result);
    emit Ended();
}

void ConversionRun::MarkPlayable()
{
    if (m_bEnded || m_bPlayable)
        return;
    m_bPlayable = true;
    emit Playable();
}

} // namespace tesmira::conversion
