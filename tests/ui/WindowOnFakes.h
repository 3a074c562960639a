#pragma once
// The ground the main window's tests stand on: the application object, a sandbox of their own (home,
// settings, runtime folder), a recording prompt in place of the message boxes for the fixture's life,
// and a window joined to fakes of the engine, the mixer levels, the view and the file chooser. A
// fixture derives from it beside its gtest base and adds what its cases need.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/IPrompt.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tesmira::test
{

class WindowOnFakes
{
protected:
    // `deviceSelection`: the application's device-selection flag, which enables the device lists.
    explicit WindowOnFakes(bool deviceSelection) : m_deviceSelection(deviceSelection)
    {
        EnsureApplication();
        m_previousPrompt = platform::SetCurrentPrompt(&m_prompt);
    }
    ~WindowOnFakes() { platform::SetCurrentPrompt(m_previousPrompt); }

public:
    WindowOnFakes(const WindowOnFakes&) = delete;
    WindowOnFakes& operator=(const WindowOnFakes&) = delete;

    // A window on `config` joined to the fakes, initialised as the modal run would; not shown.
    std::unique_ptr<ui::CRecUtilDlg> OpenWindow(settings::CConfiguration& config)
    {
        auto window = std::make_unique<ui::CRecUtilDlg>(&config, &m_deviceSelection, nullptr);
        window->SetEngineLink(&m_engine);
        window->SetMixerLevels(&m_mixer);
        window->SetWaveView(&m_view);
        window->SetFileChooser(&m_chooser);
        window->OnInitDialog();
        return window;
    }
    std::unique_ptr<ui::CRecUtilDlg> OpenWindow() { return OpenWindow(m_config); }

    // The window shown and active, so that key presses reach its controls.
    std::unique_ptr<ui::CRecUtilDlg> OpenActiveWindow()
    {
        std::unique_ptr<ui::CRecUtilDlg> window = OpenWindow();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    TestSandbox m_sandbox;
    platform::RecordingPrompt m_prompt;
    platform::IPrompt* m_previousPrompt = nullptr;
    bool m_deviceSelection;
    FakeEngine m_engine;
    FakeMixerLevels m_mixer;
    FakeView m_view;
    ScriptedChooser m_chooser;
    settings::CConfiguration m_config;
};

} // namespace tesmira::test
