/*
 * Forwards the window's calls to the waveform view, turning the status text from UTF-8 into a
 * QString.
 */
#include "COscViewLink.h"

#include "display/COSCView.h"

namespace tesmira::ui
{

void COscViewLink::Reset(int samplesPerScreen)
{
    m_view.Reset(samplesPerScreen);
}

void COscViewLink::Update(std::int16_t* samples, int count, const std::string& status)
{
    m_view.Update(samples, count, QString::fromStdString(status));
}

} // namespace tesmira::ui
