/*
 * Turns the transport's requests into direct calls on the main window and its waveform view, and
 * reads the playback position from the exchange. State, block size and display time stay in the
 * window and are asked for on each call, so a change the user made in between is seen at once. The
 * link itself keeps just the observer and the last status text. Nothing here locks or queues, so
 * calls that reach widgets belong on the window's thread, as Qt requires.
 */
#include "CTransportWindowLink.h"

#include "CRecUtilDlg.h"
#include "ResourceIds.h"
#include "audio/CPositionExchange.h"
#include "display/COSCView.h"

#include <QAction>
#include <QSlider>

namespace tesmira::ui
{

using transport::TransportControl;

CTransportWindowLink::CTransportWindowLink(CRecUtilDlg& window, display::COSCView& view,
                                           audio::CPositionExchange& position)
    : m_window(window), m_view(view), m_position(position)
{
}

platform::TransportState CTransportWindowLink::TransportState() const
{
    return m_window.TransportState();
}

void CTransportWindowLink::SetTransportState(platform::TransportState state)
{
    // The window gets the state before the observer hears of it. The observer is called even if
    // the state is the same as before.
    m_window.SetTransportState(state);
    if (m_pStateObserver != nullptr)
        m_pStateObserver->TransportStateChanged(state);
}

void CTransportWindowLink::EnableTransportControl(TransportControl control, bool enable)
{
    // The enum values double as the window's resource ids, so one cast serves both lookups.
    const int id = static_cast<int>(control);
    if (control == TransportControl::MenuOpen || control == TransportControl::MenuSaveAs)
    {
        // Menu items are actions, not widgets, so they need their own lookup. An id that finds
        // nothing is ignored.
        if (QAction* item = m_window.MenuCommand(id))
            item->setEnabled(enable);
        return;
    }
    if (QWidget* item = m_window.GetDlgItem(id))
        item->setEnabled(enable);
}

int CTransportWindowLink::VolumeSliderPosition(TransportControl slider) const
{
    const QSlider* item = m_window.Slider(static_cast<int>(slider));
    return item != nullptr ? item->value() : 0;
}

void CTransportWindowLink::SetVolumeLevels(std::uint32_t micLevel, std::uint32_t speakerLevel)
{
    m_window.SetVolumeLevels(micLevel, speakerLevel);
}

int CTransportWindowLink::BlockSize() const
{
    return m_window.BlockSize();
}

int CTransportWindowLink::DisplayTime() const
{
    return m_window.DisplayTime();
}

void CTransportWindowLink::ShowView()
{
    m_view.show();
}

void CTransportWindowLink::RepaintViewRect(bool /*erase*/)
{
    // The view paints from its back buffer, which covers the whole rectangle: erasing first would
    // only make it flicker.
    m_view.update();
}

void CTransportWindowLink::ResetView(int samplesPerScreen)
{
    m_view.Reset(samplesPerScreen);
}

void CTransportWindowLink::UpdateView(std::int16_t* samples, int count, const std::string& status)
{
    // The null test covers a first status that is empty: it equals the initial m_strStatus and
    // would otherwise go unconverted.
    if (status != m_strStatus || m_qstrStatus.isNull())
    {
        m_strStatus = status;
        m_qstrStatus = QString::fromStdString(status);
    }
    m_view.Update(samples, count, m_qstrStatus);
}

void CTransportWindowLink::SetTimeText(const std::string& text)
{
    m_window.SetTimeText(text);
}

void CTransportWindowLink::WriteMembersToControls()
{
    m_window.UpdateData(false);
}

void CTransportWindowLink::ReadControlsIntoMembers()
{
    m_window.UpdateData(true);
}

void CTransportWindowLink::SetPositionSliderPos(int frames)
{
    // Unlike FollowPlaybackPosition, this also stores the slider's resulting value in the engine,
    // if there is one, so playback moves too. The number counts slider units, which span several
    // frames for a long file.
    m_window.SetPositionSliderPos(frames);
}

void CTransportWindowLink::FollowPlaybackPosition()
{
    // Only the slider follows: writing the value back would race with the playback thread, which
    // takes any value that differs from what it published as a move by the user.
    if (QSlider* slider = m_window.Slider(IDC_POSITION_SLIDER))
        slider->setValue(m_position.Load());
}

void CTransportWindowLink::MakeRecordFileName()
{
    m_window.MakeRecordFileName();
}

std::string CTransportWindowLink::RecordFile() const
{
    return m_window.RecordFile();
}

void CTransportWindowLink::LoadPlaybackFile(const std::string& path, bool convert)
{
    m_window.LoadPlaybackFile(path, convert);
}

bool CTransportWindowLink::OnFileSaveAs()
{
    return m_window.OnFileSaveAs();
}

void CTransportWindowLink::SetPositionRange(const std::string& wavFile)
{
    // Also puts the slider and time text back to zero and derives the block size anew, so a
    // BlockSize() read earlier may be stale. An unreadable file gets 60 seconds at 16000 Hz,
    // 960000 frames.
    m_window.SetPositionRange(wavFile);
}

void CTransportWindowLink::CloseWindow()
{
    m_window.reject(); // as the close box does
}

} // namespace tesmira::ui
