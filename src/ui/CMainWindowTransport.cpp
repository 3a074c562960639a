#include "CMainWindowTransport.h"

#include "CRecUtilDlg.h"
#include "ResourceIds.h"
#include "WhenFirstShown.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <utility>

namespace tesmira::ui
{
namespace
{

display::COSCView* MakeView(CRecUtilDlg& window, bool& created)
{
    auto* view = new display::COSCView();
    created = view->Create(&window, IDC_VIEW_FRAME);
    return view;
}

} // namespace

CMainWindowTransport::CMainWindowTransport(CRecUtilDlg& window, settings::CConfiguration& config,
                                           platform::IWaveDeviceService& waveDevices,
                                           platform::IMixerService& mixers)
    : m_window(window), m_engine(&config, &waveDevices), m_mixerControls(waveDevices, mixers, &config),
      m_pView(MakeView(window, m_bViewCreated)), m_engineLink(m_engine), m_viewLink(*m_pView, m_bViewCreated),
      m_mixerLink(m_mixerControls), m_windowLink(window, *m_pView, m_engine.Position()),
      m_pBridge(new transport::CTransportEventBridge(&window)),
      m_transport(m_windowLink, m_engineLink, m_mixerLink, config, m_pBridge)
{
    m_pBridge->SetTransport(&m_transport);
    m_engine.CopyProcessingFlags(config);
    m_window.SetEngineLink(&m_engineLink);
    m_window.SetWaveView(&m_viewLink);
    m_window.SetMixerLevels(&m_mixerLink);

    auto command = [this](int id, void (transport::CTransport::*handler)())
    {
        if (auto* button = qobject_cast<QAbstractButton*>(m_window.GetDlgItem(id)))
            QObject::connect(button, &QAbstractButton::clicked, m_pBridge,
                             [this, handler] { (m_transport.*handler)(); });
    };
    command(IDC_RECORD, &transport::CTransport::OnRecord);
    command(IDC_PLAY, &transport::CTransport::OnPlay);
    command(IDC_PAUSE, &transport::CTransport::OnPause);
    command(IDC_STOP, &transport::CTransport::OnStop);
    // Every take waits for the user's answer, also across a crash: the engine marks it beside its file.
    m_engine.SetKeepTakesUntilAnswered(true);
    // A close during a recording stops it and asks about the take; the window closes once answered.
    m_window.SetCloseGuard([this] { return m_transport.OnCloseRequest(); });
    m_window.SetRecordingSavedListener([this] { m_transport.OnRecordingSaved(); });
    // However the modal run then ends, the transport ends first (a playback, or a recording still
    // running when the window goes without asking, whose take is then offered at the next start),
    // then the window saves its position.
    m_window.SetTransportStopper([this] { m_transport.OnDestroy(); });
}

void CMainWindowTransport::OfferUnansweredTake()
{
    m_transport.OfferUnansweredTake();
}

void CMainWindowTransport::OfferUnansweredTakeOnceShown()
{
    WhenFirstShown(m_window, [this] { m_transport.OfferUnansweredTake(); });
}

CMainWindowTransport::~CMainWindowTransport()
{
    m_pBridge->Detach();
    m_pBridge->SetTransport(nullptr);
    m_window.SetTransportStopper({});
    m_window.SetCloseGuard({});
    m_window.SetRecordingSavedListener({});
    m_window.SetEngineLink(nullptr);
    m_window.SetWaveView(nullptr);
    m_window.SetMixerLevels(nullptr);
    // A view that never took over the frame belongs to nobody else.
    if (!m_bViewCreated)
        delete m_pView.data();
}

} // namespace tesmira::ui
