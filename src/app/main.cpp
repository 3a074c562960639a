#include "CRecUtilApp.h"

#include <QApplication>

#include <string>

int main(int argc, char* argv[])
{
    // The application object and its configuration record come first, before any window.
    tesmira::app::CRecUtilApp theApp;

    QApplication application(argc, argv);

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return theApp.InitInstance(commandLine) ? 1 : 0;
}
