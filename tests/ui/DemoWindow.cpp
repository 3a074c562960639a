/*
 * Assembles a working main window on virtual audio devices and takes it apart again. The
 * constructor goes from scenario to backend, prompt, settings, window and transport; a missing
 * scenario or refused backend ends it early with the reason in `error`. An event filter on the
 * window does the block counting.
 */
#include "DemoWindow.h"

#include "TestSandbox.h"
#include "UiTestSupport.h"
#include "app/AudioStartup.h"
#include "platform/IPrompt.h"

#include <QTest>

namespace tesmira::test
{

std::string DemoScenario()
{
    const std::filesystem::path scenario = TESMIRA_DEMO_SCENARIO;
    std::error_code error;
    return std::filesystem::is_regular_file(scenario, error) ? scenario.string() : std::string();
}

DemoWindow::DemoWindow(const TestSandbox& sandbox, platform::RecordingPrompt& prompt,
                       const std::function<void(settings::CConfiguration&)>& configure)
{
    EnsureApplication();
    const std::string scenario = DemoScenario();
    if (scenario.empty())
    {
        error = "the demo speakerphone was not built (espeak-ng or sox missing)";
        return;
    }
    platform::AudioBackendChoice choice;
    if (!platform::ParseAudioBackend("virtual:" + scenario, choice, error))
        return;
    m_backend = platform::AudioBackend::Install(choice, error);
    if (!m_backend)
        return;
    m_previousPrompt = platform::SetCurrentPrompt(&prompt);
    prompt.SetDefaultAnswer(platform::PromptResult::No);

    m_folder = sandbox.DataHome() / "waves";
    std::filesystem::create_directories(m_folder);
    m_config = std::make_unique<settings::CConfiguration>();
    m_config->MicrophoneFile = (m_folder / "TesmiraRecorded.wav").string();
    m_config->RecordedDir = m_folder.string() + "/";
    if (configure)
        configure(*m_config);
    // Saved after `configure`, so its changes are in the stored settings too.
    m_config->Save();
    app::UseDemoDevices(*m_config, m_backend->WaveDevices());

    m_window = std::make_unique<ui::CRecUtilDlg>(m_config.get(), &m_deviceSelection, nullptr);
    m_parts = std::make_unique<ui::CMainWindowTransport>(*m_window, *m_config, m_backend->WaveDevices(),
                                                         m_backend->Mixers());
    // Installed before OnInitDialog and show, so the counter sees the window's events from the
    // start.
    m_counter = std::make_unique<BlockCounter>(m_parts->Transport());
    m_window->installEventFilter(m_counter.get());
    m_window->OnInitDialog();
    m_window->show();
    m_window->activateWindow();
    ok = QTest::qWaitForWindowActive(m_window.get());
    if (!ok)
        error = "the window did not become active";
}

DemoWindow::~DemoWindow()
{
    // The filter goes first because the counter was built on the transport, which the next line
    // destroys. The transport in turn was given the window and the backend's devices, so it goes
    // before both.
    if (m_window)
        m_window->removeEventFilter(m_counter.get());
    m_parts.reset();
    m_window.reset();
    // Without a backend the constructor never replaced the prompt, and m_previousPrompt is still
    // null.
    if (m_backend)
        platform::SetCurrentPrompt(m_previousPrompt);
    m_backend.reset();
}

int DemoWindow::BlocksWhileRunning() const
{
    return m_counter->whileRunning;
}

} // namespace tesmira::test
