// The main window given a FIFO, a folder or a socket where it reads a WAV file: nothing waits on
// it, and the window treats it as it treats any file it cannot read.

#include "SpecialFiles.h"
#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;

// The position slider's range when the loaded file cannot be read: 60 s at 16 kHz.
constexpr int kUnreadableRange = 960000;

// Checks that the main window neither blocks on nor loads a path that is not a regular file,
// whether the settings name it at start or the user picks it in Open. The fixture makes a folder
// and a FIFO in the sandbox before each test; the test saves its settings, and OpenWindow builds
// the window on them. A FifoHangGuard made before the risky call tells through Rescued() whether
// something waited on the FIFO.
class WindowBadInputTest : public ::testing::Test, public test::WindowOnFakes
{
public:
    WindowBadInputTest() : WindowOnFakes(false)
    {
        fs::create_directories(m_dir);
        m_config.RecordedDir = m_dir.string() + "/";
        m_config.PlaybackDir = m_dir.string() + "/";
        test::MakeFifo(m_fifo);
    }

    std::unique_ptr<CRecUtilDlg> OpenWindow()
    {
        // The window gets the addresses of fixture members, so it must not outlive the fixture;
        // each test holds it in a local.
        auto window = std::make_unique<CRecUtilDlg>(&m_config, &m_deviceSelection, nullptr);
        window->SetFileChooser(&m_chooser);
        window->OnInitDialog();
        return window;
    }

    // The initialiser of m_fifo reads m_dir, so m_dir must stay declared first.
    fs::path m_dir = m_sandbox.Root() / "files";
    fs::path m_fifo = m_dir / "fifo.wav";
};

TEST_F(WindowBadInputTest, FifoNamedInTheSettingsDoesNotHoldTheStart)
{
    m_config.SpeakerFile = m_fifo.string();
    m_config.PlaybackWavFile = m_fifo.string();
    m_config.MicrophoneFile = m_fifo.string();
    m_config.Save();
    // The guard has to exist before OpenWindow, which runs on this thread: if the start blocked,
    // no later line would be reached.
    const test::FifoHangGuard guard(m_fifo, std::chrono::seconds(2));
    auto window = OpenWindow();
    EXPECT_FALSE(guard.Rescued()) << "the start waited on the FIFO";
    EXPECT_TRUE(window->Initialised());
    EXPECT_FALSE(window->Ended());
    EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->maximum(), kUnreadableRange);
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - fifo.wav");
}

TEST_F(WindowBadInputTest, OpenOfWhatIsNotARegularFileIsRefusedWithoutWaitingOnIt)
{
    m_config.Save();
    auto window = OpenWindow();
    // Taken before any refused open, so that every case is compared with the state the start left.
    const std::string loaded = window->LoadedFile();
    const QString title = window->windowTitle();
    fs::create_directory(m_dir / "folder.wav");
    const test::BoundSocket socket(m_dir / "socket.wav");
    const test::FifoHangGuard guard(m_fifo, std::chrono::seconds(2));
    const std::pair<fs::path, const char*> cases[] = {
        {m_fifo, " is a FIFO, not a regular file"},
        {m_dir / "folder.wav", " is a directory, not a regular file"},
        {m_dir / "socket.wav", " is a socket, not a regular file"},
    };
    for (const auto& [chosen, why] : cases)
    {
        SCOPED_TRACE(chosen);
        // Without this the box of the case before would still be counted, and Requests()[0] would
        // be the wrong one.
        m_prompt.Clear();
        m_chooser.answers = {chosen.string()};
        window->OnFileOpen();
        ASSERT_EQ(m_prompt.Count(), 1u);
        EXPECT_EQ(m_prompt.Requests()[0].text, chosen.string() + why);
        EXPECT_EQ(window->LoadedFile(), loaded) << "nothing of a refused file is loaded";
        EXPECT_EQ(window->windowTitle(), title);
    }
    EXPECT_FALSE(guard.Rescued()) << "Open waited on the FIFO";
}

} // namespace
} // namespace tesmira::ui
