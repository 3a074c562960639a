#pragma once
// The application object: owns the one configuration record for the life of the process and runs
// the main window modally.

#include "platform/files/StaleTemporaries.h"
#include "settings/CConfiguration.h"

#include <memory>
#include <string>

namespace tesmira::desktop
{
class SingleInstance;
}

namespace tesmira::app
{

class CRecUtilApp
{
public:
    // Builds the configuration record (defaults, load, save) before any window exists.
    CRecUtilApp();
    virtual ~CRecUtilApp();

    CRecUtilApp(const CRecUtilApp&) = delete;
    CRecUtilApp& operator=(const CRecUtilApp&) = delete;

    // Scans the command line, runs the main window modally and returns false once it has closed.
    // `file` (may be empty) opens in the window; `instance` (may be null) brings later starts'
    // requests to it. Needs a QApplication.
    [[nodiscard]] bool InitInstance(const std::string& commandLine, const std::string& file = {},
                                    desktop::SingleInstance* instance = nullptr);

    // Applies the switches of a command line (the text after the program name).
    void ScanCommandLine(const std::string& commandLine);

    settings::CConfiguration& Configuration() { return m_configuration; }
    [[nodiscard]] bool DeviceSelection() const { return m_bDeviceSelection; }
    void SetDeviceSelection(bool on) { m_bDeviceSelection = on; }

private:
    settings::CConfiguration m_configuration;
    bool m_bDeviceSelection = true;
    // Clears what a crashed save left in our folders while the window starts.
    std::unique_ptr<platform::StaleTemporaryCleanup> m_pCleanup;
};

} // namespace tesmira::app
