#include "CRecUtilApp.h"
#include "platform/backends/AudioBackend.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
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
    if (!tesmira::platform::InstallProcessAudioBackend(audioOption, error))
    {
        std::cerr << error << '\n';
        QMessageBox::critical(nullptr, QStringLiteral("Tesmira Recording"), QString::fromStdString(error));
        return 1;
    }
    return theApp.InitInstance(commandLine) ? 1 : 0;
}
