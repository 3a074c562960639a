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
    COscViewLink(display::COSCView& view, bool created) : m_view(view), m_bCreated(created) {}

    void Reset(int samplesPerScreen) override;
    void Update(std::int16_t* samples, int count, const std::string& status) override;
    [[nodiscard]] bool IsCreated() const override { return m_bCreated; }

private:
    display::COSCView& m_view;
    bool m_bCreated;
};

} // namespace tesmira::ui
