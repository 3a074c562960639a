#pragma once
// What the main window owns for its transport: the audio engine, the waveform view on frame 1002, the
// mixer controls it keeps between starts, and the transport state machine, joined to the window.
// The threads' two messages reach the transport as events posted to the window. The transport buttons
// (Record 1000, Play 2001, Pause 1066, Stop 1065) drive it, and the end of the window's modal run
// stops any transport before the window goes.

#include "CEngineLink.h"
#include "CMixerLink.h"
#include "COscViewLink.h"
#include "CTransportWindowLink.h"
#include "audio/CRecUtilAudio.h"
#include "display/COSCView.h"
#include "mixer/CMixerControls.h"
#include "transport/CTransport.h"
#include "transport/CTransportEventBridge.h"

#include <QPointer>

namespace tesmira::ui
{

class CRecUtilDlg;

class CMainWindowTransport
{
public:
    // Builds the parts over the window's controls and hands the window its engine, view and mixer
    // links. The window, the configuration and both services outlive the parts.
    CMainWindowTransport(CRecUtilDlg& window, settings::CConfiguration& config,
                         platform::IWaveDeviceService& waveDevices, platform::IMixerService& mixers);
    // Withdraws the links from the window; the engine stops any thread still running.
    ~CMainWindowTransport();

    CMainWindowTransport(const CMainWindowTransport&) = delete;
    CMainWindowTransport& operator=(const CMainWindowTransport&) = delete;

    // Offers a take the user never answered for (CTransport::OfferUnansweredTake); once the window
    // is up, before anything can record over it.
    void OfferUnansweredTake();
    // The same, once the window has first been shown (its modal run has begun).
    void OfferUnansweredTakeOnceShown();

    transport::CTransport& Transport() { return m_transport; }
    audio::CRecUtilAudio& Engine() { return m_engine; }
    display::COSCView& View() { return *m_pView; }
    mixer::CMixerControls& MixerControls() { return m_mixerControls; }
    // Hears the transport's state changes (null: nobody); it outlives the parts.
    void SetStateObserver(transport::ITransportStateObserver* observer)
    {
        m_windowLink.SetStateObserver(observer);
    }

private:
    CRecUtilDlg& m_window;
    audio::CRecUtilAudio m_engine;
    mixer::CMixerControls m_mixerControls;
    bool m_bViewCreated = false; // set while the view is made, so it comes first
    // Owned by the window's widget tree once it has taken over the frame.
    QPointer<display::COSCView> m_pView;

    // The window and the transport share one link to the engine and one to the mixer controls.
    CEngineLink m_engineLink;
    COscViewLink m_viewLink;
    CMixerLink m_mixerLink;
    CTransportWindowLink m_windowLink;
    // A child of the window: it outlives the engine, whose threads post through it.
    transport::CTransportEventBridge* m_pBridge;
    transport::CTransport m_transport;
};

} // namespace tesmira::ui
