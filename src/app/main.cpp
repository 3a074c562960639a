#include "AudioStartup.h"
#include "CRecUtilApp.h"
#include "CommandLine.h"
#include "InfoOptions.h"
#include "desktop/InstanceMessage.h"
#include "desktop/SingleInstance.h"
#include "platform/AudioBackendDescription.h"
#include "platform/IWaveDeviceService.h"
#include "platform/backends/AudioBackend.h"
#include "settings/CConfiguration.h"
#include "settings/CRegHelper.h"
#include "settings/DefaultPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// Qt aborts when it has no display to draw on; say what to do instead.
bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// Where this user's window for these settings listens for later starts.
QString InstanceSocket()
{
    return tesmira::desktop::InstanceSocketPath(
        QString::fromStdString(tesmira::settings::CRegHelper::FileForSubKey(tesmira::settings::kSettingsKey)),
        qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), getuid());
}

// The file the window opens: the first one named (a file manager may hand over several), absolute,
// for a window started in another folder.
std::string FirstFile(const std::vector<std::string>& files)
{
    if (files.empty())
        return {};
    if (files.size() > 1)
        std::cerr << "tesmira-recording: opens one file at a time; " << files.size() - 1
                  << " more left out\n";
    return QFileInfo(QString::fromLocal8Bit(files.front().c_str()))
        .absoluteFilePath()
        .toLocal8Bit()
        .toStdString();
}

bool InstallAudio(const std::string& option, std::string& error)
{
    return tesmira::platform::InstallProcessAudioBackend(
        tesmira::app::ExpandAudioOption(option, tesmira::settings::InstallFolder()), error);
}
} // namespace

int main(int argc, char* argv[])
{
    // A recording that reaches a file size limit must end as a failed write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // Asked for help or the version: the answer, and nothing else (no window, no settings written).
    switch (tesmira::app::InfoAsked(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)))
    {
    case tesmira::app::InfoRequest::Help:
        std::cout << tesmira::app::HelpText() << std::flush;
        return std::cout.good() ? 0 : 1;
    case tesmira::app::InfoRequest::Version:
        std::cout << tesmira::app::VersionText() << std::flush;
        return std::cout.good() ? 0 : 1;
    case tesmira::app::InfoRequest::None:
        break;
    }

    if (!HasDisplay())
    {
        std::cerr << "tesmira-recording: no display found (DISPLAY is not set).\n"
                     "Start it from a desktop session, or on a virtual display:\n"
                     "    xvfb-run -a tesmira-recording\n";
        return 1;
    }

    QApplication application(argc, argv);

    // "--audio VALUE" (or "--audio=VALUE") chooses the audio backend; a file named opens in the
    // window; the rest is the command line of switches.
    const tesmira::app::ProgramArguments arguments =
        tesmira::app::SplitArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    const std::string& audioOption = arguments.audioOption;
    const std::string& commandLine = arguments.commandLine;
    const std::string file = FirstFile(arguments.files);

    // One window per user and settings file: a later start hands its file to the window that runs
    // and ends, before it reads or writes a single setting.
    tesmira::desktop::SingleInstance instance(InstanceSocket());
    switch (instance.ClaimOrHandOver(QString::fromStdString(file)))
    {
    case tesmira::desktop::SingleInstance::Claim::HandedOver:
        return 0;
    case tesmira::desktop::SingleInstance::Claim::Alone:
        std::cerr << "tesmira-recording: cannot tell other starts of this window to come here instead ("
                  << instance.Problem().toStdString() << ")\n";
        break;
    case tesmira::desktop::SingleInstance::Claim::First:
        break;
    }

    // The application object and its configuration record come first, before any window.
    tesmira::app::CRecUtilApp theApp;

    std::string error;
    if (!InstallAudio(audioOption, error))
    {
        std::cerr << error << '\n';
        QMessageBox::critical(nullptr, QStringLiteral("Tesmira Recording"), QString::fromStdString(error));
        return 1;
    }

    // One line on where the sound goes, for the journal or the terminal the program was started from.
    std::cerr << "tesmira-recording: audio through " << tesmira::platform::ProcessAudioBackendDescription()
              << '\n';

    bool demo = tesmira::app::IsDemoOption(audioOption);
    const auto& machine = tesmira::platform::CurrentWaveDeviceService();
    if (tesmira::app::ShouldOfferDemo(audioOption, machine.CaptureDeviceCount(),
                                      tesmira::settings::InstallFolder()) &&
        QMessageBox::question(nullptr, QStringLiteral("Tesmira Recording"),
                              QString::fromLatin1(tesmira::app::kOfferDemoText)) == QMessageBox::Yes)
    {
        if (!InstallAudio("virtual:demo", error))
        {
            std::cerr << error << '\n';
            QMessageBox::critical(nullptr, QStringLiteral("Tesmira Recording"),
                                  QString::fromStdString(error));
            return 1;
        }
        demo = true;
    }
    if (demo)
        tesmira::app::UseDemoDevices(theApp.Configuration(), tesmira::platform::CurrentWaveDeviceService());
    return theApp.InitInstance(commandLine, file, &instance) ? 1 : 0;
}
