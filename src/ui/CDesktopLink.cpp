#include "CDesktopLink.h"

#include "CMainWindowTransport.h"
#include "CRecUtilDlg.h"
#include "ResourceIds.h"
#include "desktop/SingleInstance.h"
#include "platform/IPrompt.h"
#include "transport/TransportState.h"

#include <QAction>
#include <QApplication>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace tesmira::ui
{
namespace
{

constexpr const char* kNoticeSummary = "Tesmira Recording";
constexpr const char* kCaptionUtility = "Tesmira Recording Utility";
// How often a file waiting for the window looks whether the window can open it now.
constexpr int kPendingLookMs = 200;
// A window manager that refuses to raise the window has had this long to do it.
constexpr int kRaiseAnswerMs = 500;

} // namespace

SleepHold SleepHoldFor(platform::TransportState transportState)
{
    switch (transportState)
    {
    case platform::TransportState::Recording:
        return SleepHold::Hold;
    case platform::TransportState::PauseRecording:
        return SleepHold::ReleaseLater;
    default:
        break;
    }
    return SleepHold::Release;
}

CDesktopLink::CDesktopLink(CRecUtilDlg& window, CMainWindowTransport& transport,
                           desktop::SingleInstance* instance, const std::string& file, int pauseHoldMs)
    : m_window(window), m_transport(transport), m_pauseHoldMs(pauseHoldMs)
{
    m_transport.SetStateObserver(this);
    m_window.SetAttention([this](const std::string& text) { CallAttention(text); });
    if (instance != nullptr)
        connect(instance, &desktop::SingleInstance::RaiseAsked, this, &CDesktopLink::Raise);
    m_pendingTimer.setInterval(kPendingLookMs);
    connect(&m_pendingTimer, &QTimer::timeout, this, &CDesktopLink::TryOpenPending);
    if (!file.empty())
        OpenWhenReady(file);
    // A later start that came while the window was being made.
    if (instance != nullptr)
        if (const std::optional<QString> waiting = instance->TakeWaiting())
            Raise(*waiting);
}

CDesktopLink::~CDesktopLink()
{
    m_window.SetAttention({});
    m_transport.SetStateObserver(nullptr);
}

void CDesktopLink::TransportStateChanged(platform::TransportState state)
{
    switch (SleepHoldFor(state))
    {
    case SleepHold::Hold:
        m_inhibitor.Hold();
        break;
    case SleepHold::ReleaseLater:
        m_inhibitor.ReleaseAfter(m_pauseHoldMs);
        break;
    case SleepHold::Release:
        m_inhibitor.Release();
        break;
    }
}

void CDesktopLink::Raise(const QString& file)
{
    if (m_window.isMinimized())
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.raise();
    m_window.activateWindow();
    // A box over the window (a question, a settings dialog) is what the user must answer first.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != &m_window)
    {
        modal->raise();
        modal->activateWindow();
    }
    QTimer::singleShot(kRaiseAnswerMs, this,
                       [this]
                       {
                           if (QApplication::activeWindow() == nullptr)
                               QApplication::alert(&m_window);
                       });
    if (!file.isEmpty())
        OpenWhenReady(file.toStdString());
}

void CDesktopLink::OpenWhenReady(const std::string& file)
{
    m_pendingFile = file;
    TryOpenPending();
    if (!m_pendingFile.empty())
        m_pendingTimer.start();
}

void CDesktopLink::TryOpenPending()
{
    if (m_pendingFile.empty())
    {
        m_pendingTimer.stop();
        return;
    }
    QAction* open = m_window.MenuCommand(ID_FILE_OPEN);
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready = m_window.Initialised() && !m_window.Ended() && open != nullptr && open->isEnabled() &&
                       (modal == nullptr || modal == &m_window);
    if (!ready)
        return;
    m_pendingTimer.stop();
    const std::string file = std::exchange(m_pendingFile, {});
    // The open dialog only ever gives an existing file; a name from outside may be anything.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
    {
        platform::ShowMessage("Can't open file : \n" + file, kCaptionUtility, platform::PromptIcon::Warning,
                              platform::PromptButtons::Ok, true);
        return;
    }
    m_window.OpenFile(file);
}

void CDesktopLink::CallAttention(const std::string& text)
{
    // The user is in another program's window: what happened would go unseen.
    if (QApplication::activeWindow() != nullptr)
        return;
    m_notifier.Notify(QString::fromLatin1(kNoticeSummary), QString::fromStdString(text));
    QApplication::alert(&m_window);
}

} // namespace tesmira::ui
