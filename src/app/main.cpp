#include "AudioStartup.h"
#include "CRecUtilApp.h"
#include "InfoOptions.h"
#include "platform/AudioBackendDescription.h"
#include "platform/IWaveDeviceService.h"
#include "platform/backends/AudioBackend.h"
#include "settings/DefaultPaths.h"

#include <QApplication>
#include <QMessageBox>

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

    // The application object and its configuration record come first, before any window.
    tesmira::app::CRecUtilApp theApp;

    QApplication application(argc, argv);

    // "--audio VALUE" (or "--audio=VALUE") chooses the audio backend; the rest is the command line.
    std::string audioOption;
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--audio" && i + 1 < argc)
        {
            audioOption = argv[++i];
            continue;
        }
        if (argument.rfind("--audio=", 0) == 0)
        {
            audioOption = argument.substr(8);
            continue;
        }
        if (!commandLine.empty())
            commandLine += ' ';
        commandLine += argument;
    }
    std::string error;
    if (!InstallAudio(audioOption, error))
    {
        std::cerr << error << '\n';
        QMessageBox::critical(nullptr, QStringLiteral("Tesmira Recording"), QString::fromStdString(error));
        return 1;
    }

    // One line on where the sound goes, for the journal or the terminal the program was started from.
    std::cerr << "tesmira-recording: audio through " << tesmira::platform::ProcessAudioBackendDescription() << '\n';

    bool demo = tesmira::app::IsDemoOption(audioOption);
    const auto& machine = tesmira::platform::CurrentWaveDeviceService();
    if (tesmira::app::ShouldOfferDemo(audioOption, machine.CaptureDeviceCount(), tesmira::settings::InstallFolder()) &&
        QMessageBox::question(nullptr, QStringLiteral("Tesmira Recording"),
                              QString::fromLatin1(tesmira::app::kOfferDemoText)) == QMessageBox::Yes)
    {
        if (!InstallAudio("virtual:demo", error))
        {
            std::cerr << error << '\n';
            QMessageBox::critical(nullptr, QStringLiteral("Tesmira Recording"), QString::fromStdString(error));
            return 1;
        }
        demo = true;
    }
    if (demo)
        tesmira::app::UseDemoDevices(theApp.Configuration(), tesmira::platform::CurrentWaveDeviceService());
    return theApp.InitInstance(commandLine) ? 1 : 0;
}
