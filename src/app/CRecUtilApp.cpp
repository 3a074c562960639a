#include "CRecUtilApp.h"

#include "CommandLine.h"
#include "FoldersWrittenTo.h"
#include "platform/CurrentMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "platform/files/PrivateFolder.h"
#include "settings/DefaultPaths.h"
#include "ui/CDesktopLink.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"

namespace tesmira::app
{

CRecUtilApp::CRecUtilApp()
{
    // The recordings go to the wave-files folder; an installer would have made it. Recordings of
    // meetings are not for the other accounts of the machine: each folder made here is the user's
    // alone (0700), while a folder that exists keeps what its user set. A folder that cannot be made
    // is told when a recording opens its file there.
    int ignored = 0;
    (void)platform::CreatePrivateFolders(settings::WaveFilesFolder(), ignored);
    // The manual and the converter are looked up in "Install Directory": the folder this program runs
    // from is the truth. A stored folder of another build tree or an older installation would open
    // the wrong manual, or send the user to a folder that is gone.
    if (m_configuration.InstallDirectory != settings::InstallFolder())
    {
        m_configuration.InstallDirectory = settings::InstallFolder();
        m_configuration.Save();
    }
    m_pCleanup = std::make_unique<platform::StaleTemporaryCleanup>(FoldersWrittenTo(m_configuration));
}

CRecUtilApp::~CRecUtilApp() = default;

void CRecUtilApp::ScanCommandLine(const std::string& commandLine)
{
    if (app::ScanCommandLine(commandLine).deviceSelection)
        m_bDeviceSelection = true;
}

bool CRecUtilApp::InitInstance(const std::string& commandLine, const std::string& file,
                               desktop::SingleInstance* instance)
{
    ui::CRecUtilDlg dialog(&m_configuration, &m_bDeviceSelection, nullptr);
    // The window's engine, view, mixer controls and transport, on the installed audio services.
    ui::CMainWindowTransport transport(dialog, m_configuration, platform::CurrentWaveDeviceService(),
                                       platform::CurrentMixerService());
    // What the desktop hears of the window (sleep held off while recording, notices), the file named
    // on the command line and later starts' files.
    ui::CDesktopLink desktop(dialog, transport, instance, file);
    ScanCommandLine(commandLine);
    // A recording the user never answered for (a crash, a kill, a log-out during its question).
    transport.OfferUnansweredTakeOnceShown();
    dialog.exec();
    return false;
}

} // namespace tesmira::app
