#pragma once
// The main window as the transport sees it: its buttons, sliders and menu items, the transport state
// it holds, its time text, its file commands, and the waveform view drawn into its frame 1002.

#include "transport/ITransportStateObserver.h"
#include "transport/ITransportWindow.h"

#include <QString>

#include <string>

namespace tesmira::audio
{
class CPositionExchange;
}
namespace tesmira::display
{
class COSCView;
}

namespace tesmira::ui
{

class CRecUtilDlg;

class CTransportWindowLink final : public transport::ITransportWindow
{
public:
    // All three outlive the link.
    CTransportWindowLink(CRecUtilDlg& window, display::COSCView& view, audio::CPositionExchange& position);

    platform::TransportState TransportState() const override;
    void SetTransportState(platform::TransportState state) override;
    void EnableTransportControl(transport::TransportControl control, bool enable) override;
    int VolumeSliderPosition(transport::TransportControl slider) const override;
    void SetVolumeLevels(std::uint32_t micLevel, std::uint32_t speakerLevel) override;
    int BlockSize() const override;
    int DisplayTime() const override;
    void ShowView() override;
    void RepaintViewRect(bool erase) override;
    void ResetView(int samplesPerScreen) override;
    void UpdateView(std::int16_t* samples, int count, const std::string& status) override;
    void SetTimeText(const std::string& text) override;
    void WriteMembersToControls() override;
    void ReadControlsIntoMembers() override;
    void SetPositionSliderPos(int frames) override;
    void FollowPlaybackPosition() override;
    void MakeRecordFileName() override;
    std::string RecordFile() const override;
    void LoadPlaybackFile(const std::string& path, bool convert) override;
    [[nodiscard]] bool OnFileSaveAs() override;
    void SetPositionRange(const std::string& wavFile) override;
    void CloseWindow() override;

    // Hears every state change from here on (null: nobody); it outlives the link.
    void SetStateObserver(transport::ITransportStateObserver* observer) { m_pStateObserver = observer; }

private:
    CRecUtilDlg& m_window;
    display::COSCView& m_view;
    audio::CPositionExchange& m_position;
    transport::ITransportStateObserver* m_pStateObserver = nullptr;
    // The last status handed to the view, converted once: it stays the same for a whole recording.
    std::string m_strStatus;
    QString m_qstrStatus;
};

} // namespace tesmira::ui
