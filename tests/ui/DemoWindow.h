#pragma once
// The main window as a user meets it with `--audio virtual:demo`: the demo speakerphone that ships
// beside the program (a capture device that speaks a recording in real time, a playback device and
// their mixer), the window's own engine, view and transport, and settings in the test's sandbox.

#include "platform/RecordingPrompt.h"
#include "platform/backends/AudioBackend.h"
#include "settings/CConfiguration.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tesmira::test
{

class BlockCounter;
class TestSandbox;

// The demo scenario built beside the program (empty when the demo was not built).
std::string DemoScenario();

class DemoWindow
{
public:
    // Installs the demo's devices, builds the record with the demo's devices chosen, the window and
    // its transport, runs the window's start-up and shows it (active, so keys reach it). Message boxes
    // go to `prompt`, which answers "No". `ok` is false, with the reason in `error`, when the demo
    // cannot be installed. `configure` changes the stored settings first, as an earlier run left them.
    DemoWindow(const TestSandbox& sandbox, platform::RecordingPrompt& prompt,
               const std::function<void(settings::CConfiguration&)>& configure = {});
    ~DemoWindow();

    bool ok = false;
    std::string error;

    ui::CRecUtilDlg& Window() { return *m_window; }
    ui::CMainWindowTransport& Parts() { return *m_parts; }
    settings::CConfiguration& Config() { return *m_config; }
    platform::TransportState State() const { return m_window->TransportState(); }
    // Blocks that reached the window while its transport ran.
    int BlocksWhileRunning() const;
    // The folder of the recording.
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::unique_ptr<platform::AudioBackend> m_backend;
    platform::IPrompt* m_previousPrompt = nullptr;
    std::filesystem::path m_folder;
    bool m_deviceSelection = true;
    std::unique_ptr<settings::CConfiguration> m_config;
    std::unique_ptr<ui::CRecUtilDlg> m_window;
    std::unique_ptr<ui::CMainWindowTransport> m_parts;
    std::unique_ptr<BlockCounter> m_counter;
};

} // namespace tesmira::test
