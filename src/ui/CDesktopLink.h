#pragma once
// What the desktop hears of the main window, and what it asks of it: sleep is held off while a
// recording runs, a box that may be the only sign that a run ended (or the end of a long
// conversion) is told as a notification with the window's urgency when the user is in another
// window, and a later start of the program raises the window and hands it the file it was given.

#include "desktop/DesktopNotifier.h"
#include "desktop/SleepInhibitor.h"
#include "transport/ITransportStateObserver.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

namespace tesmira::desktop
{
class SingleInstance;
}

namespace tesmira::ui
{

class CMainWindowTransport;
class CRecUtilDlg;

// What a transport state means for the machine's sleep.
enum class SleepHold
{
    Hold,         // a recording runs
    ReleaseLater, // a recording is paused: a short pause keeps the hold, a long one lets go
    Release,      // no recording
};
SleepHold SleepHoldFor(platform::TransportState transportState);

class CDesktopLink final : public QObject, public transport::ITransportStateObserver
{
    Q_OBJECT
public:
    // A pause longer than this lets the machine sleep again (a meeting's break); Record resumes it.
    static constexpr int kPauseHoldMs = 60 * 1000;

    // Joins the window and its transport to the desktop until destroyed; `instance` (may be null)
    // brings later starts' requests; `file` (may be empty) is opened once the window can open a file.
    // All three outlive the link.
    CDesktopLink(CRecUtilDlg& window, CMainWindowTransport& transport, desktop::SingleInstance* instance,
                 const std::string& file, int pauseHoldMs = kPauseHoldMs);
    ~CDesktopLink() override;

    CDesktopLink(const CDesktopLink&) = delete;
    CDesktopLink& operator=(const CDesktopLink&) = delete;

    void TransportStateChanged(platform::TransportState state) override;

    // Brings the window (or the box over it) to the front; `file` (may be empty) opens when it can.
    void Raise(const QString& file);
    // Opens `file` as File > Open does, as soon as the window is started and Open is enabled (not
    // while a recording, a playback or a conversion runs).
    void OpenWhenReady(const std::string& file);
    // Asks for the user's attention with `text` when no window of the program is active.
    void CallAttention(const std::string& text);

    const desktop::SleepInhibitor& Inhibitor() const { return m_inhibitor; }

private:
    void TryOpenPending();

    CRecUtilDlg& m_window;
    CMainWindowTransport& m_transport;
    desktop::SleepInhibitor m_inhibitor;
    desktop::DesktopNotifier m_notifier;
    int m_pauseHoldMs;
    std::string m_pendingFile;
    QTimer m_pendingTimer;
};

} // namespace tesmira::ui
