#pragma once
// The main window's waveform view, as the window's own commands use it.

#include "CRecUtilDlg.h"

namespace tesmira::display
{
class COSCView;
}

namespace tesmira::ui
{

class COscViewLink final : public IWaveView
{
public:
    explicit COscViewLink(display::COSCView& view) : m_view(view) {}

    void Reset(int samplesPerScreen) override;
    void Update(std::int16_t* samples, int count, const std::string& status) override;

private:
    display::COSCView& m_view;
};

} // namespace tesmira::ui
