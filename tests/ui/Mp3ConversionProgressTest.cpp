// The MP3 conversions seen from the window while the converter works: a stand-in converter in the
// install folder (found there before the one on the PATH) reports progress like the real one and
// takes as long as a test needs, then hands over to the real converter or writes junk.

#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "TestSandbox.h"
#include "conversion/ConverterMessages.h"
#include "conversion/Mp3Converter.h"
#include "platform/CurrentMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CMainWindowTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ConversionProgress.h"
#include "ui/ResourceIds.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;
using conversion::ConverterMessages;
using conversion::ConverterProgress;
using platform::PromptIcon;

// How the stand-in converter behaves: `steps` progress reports `stepSeconds` apart (in the encoder's
// or, with --decode, the decoder's format) as percentages of `outOf` steps, then `holdSeconds` of silence,
// then either the real converter on the same arguments or junk written to the output.
struct StandIn
{
    int steps = 0;
    double stepSeconds = 0.0;
    double holdSeconds = 0.0;
    bool junkOutput = false;
    // How many steps make the whole conversion; 0: the reports end at 100%.
    int outOf = 0;
};

void InstallStandIn(const fs::path& folder, const StandIn& standIn, const std::string& realConverter)
{
    const fs::path script = folder / "lame";
    std::ofstream out(script, std::ios::trunc);
    out << "#!/bin/sh\n"
           // A terminate request ends the script at once, with the sleep it is waiting on.
           "trap 'kill $napper 2>/dev/null; exit 143' TERM\n"
           "nap() { sleep \"$1\" & napper=$!; wait $napper; }\n"
           "i=0\n"
        << "while [ $i -lt " << standIn.steps << " ]; do\n"
        << "  i=$((i+1)); pct=$((i*100/" << (standIn.outOf > 0 ? standIn.outOf : standIn.steps) << "))\n"
        << "  if [ \"$1\" = --decode ]; then printf '\\rFrame#%6d/100   24 kbps        ' $pct >&2\n"
        << "  else printf '\\r%6d/100   (%2d%%)|    0:00/    0:00|' $pct $pct >&2; fi\n"
        << "  nap " << standIn.stepSeconds << "\n"
        << "done\n";
    if (standIn.holdSeconds > 0)
        out << "nap " << standIn.holdSeconds << "\n";
    if (standIn.junkOutput)
        out << "for last; do :; done\nprintf 'not what a converter writes' > \"$last\"\nexit 0\n";
    else
        out << "exec '" << realConverter << "' --quiet \"$@\"\n";
    out.close();
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Watches the window while a command runs: its paint events, and on each tick of a 20 ms timer the
// conversion's dialog, bar and the window's command states. `onTick` may act (click Cancel).
class ConversionWatch final : public QObject
{
public:
    explicit ConversionWatch(CRecUtilDlg& window) : m_window(window)
    {
        window.installEventFilter(this);
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    ~ConversionWatch() override { m_window.removeEventFilter(this); }

    QProgressDialog* Dialog() const
    {
        ConversionProgress* progress = m_window.CurrentConversionProgress();
        return progress != nullptr ? progress->Dialog() : nullptr;
    }
    QProgressBar* Bar() const { return Dialog() != nullptr ? Dialog()->findChild<QProgressBar*>() : nullptr; }
    void ClickCancel() const
    {
        for (QPushButton* button : Dialog()->findChildren<QPushButton*>())
        {
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
        }
    }

    std::function<void(ConversionWatch&)> onTick;
    bool dialogShown = false;
    QString label;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* dialogParent = nullptr;
    std::set<int> barValues;
    int paintsWhileConverting = 0;
    int ticksWhileConverting = 0;
    bool commandsHeld = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && m_window.IsConverting())
            ++paintsWhileConverting;
        return false;
    }

private:
    void Tick()
    {
        if (!m_window.IsConverting())
            return;
        ++ticksWhileConverting;
        // Keep asking the window to paint: the requests are served only if its event loop runs.
        m_window.update();
        for (int id : {IDC_RECORD, IDC_PLAY, IDC_SAVE, IDC_OPEN})
            commandsHeld = commandsHeld && !m_window.GetDlgItem(id)->isEnabled();
        for (int id : {ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_OPTIONS_SETTINGS})
            commandsHeld = commandsHeld && !m_window.MenuCommand(id)->isEnabled();
        if (QProgressDialog* dialog = Dialog(); dialog != nullptr && dialog->isVisible())
        {
            dialogShown = true;
            label = dialog->labelText();
            modality = dialog->windowModality();
            dialogParent = dialog->parentWidget();
            if (Bar() != nullptr && Bar()->maximum() > 0)
                barValues.insert(Bar()->value());
        }
        if (onTick)
            onTick(*this);
    }

    CRecUtilDlg& m_window;
    QTimer m_timer;
};

class Mp3ConversionProgressTest : public ::testing::Test, public test::WindowOnFakes
{
public:
    Mp3ConversionProgressTest() : WindowOnFakes(false)
    {
        m_realConverter = QStandardPaths::findExecutable(QStringLiteral("lame")).toStdString();
        for (const fs::path& folder : {m_dir, m_recorded, m_install})
            fs::create_directories(folder);
        m_config.InstallDirectory = m_install.string() + "/";
        m_config.RecordedDir = m_recorded.string() + "/";
        m_config.PlaybackDir = m_dir.string() + "/";
        m_config.MicrophoneFile = (m_dir / "TesmiraRecorded.wav").string();
        m_recording = test::ToneBytes(1.5);
        test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(m_recording.size()),
                       m_recording);
        // The file loaded for playback before each command: a WAV of another length.
        const std::vector<std::uint8_t> other = test::ToneBytes(1.0, 8000);
        test::WriteWav(m_loaded, 1, 8000, static_cast<std::uint32_t>(other.size()), other);
        m_config.SpeakerFile = m_loaded.string();
        m_config.PlaybackWavFile = m_loaded.string();
        m_config.Save();
        // A stale decoding of an earlier MP3: only a finished decoding may replace it.
        test::WriteWav(PlayWavTmp(), 1, 16000, static_cast<std::uint32_t>(m_stale.size()), m_stale);
        m_mp3 = m_dir / "song.mp3";
        ConvertWithRealConverter(m_config.MicrophoneFile, m_mp3);
    }

    void ConvertWithRealConverter(const fs::path& from, const fs::path& to) const
    {
        const std::string command =
            "'" + m_realConverter + "' --quiet '" + from.string() + "' '" + to.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::unique_ptr<CRecUtilDlg> OpenWindow()
    {
        auto window = std::make_unique<CRecUtilDlg>(&m_config, &m_deviceSelection, nullptr);
        window->SetFileChooser(&m_chooser);
        window->OnInitDialog();
        window->show();
        QCoreApplication::processEvents();
        m_prompt.Clear();
        return window;
    }

    void Install(const StandIn& standIn) { InstallStandIn(m_install, standIn, m_realConverter); }

    // The converter's temporaries left in a folder.
    static std::vector<std::string> Leftovers(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.')
                names.push_back(name);
        }
        return names;
    }

    std::string PlayWavTmp() const { return (m_recorded / "PlayWavTmp.wav").string(); }

    // What a command that changed nothing leaves: the file loaded before, the stale decoding, no
    // temporaries, the Ready arrangement of the commands.
    void ExpectNothingChanged(const CRecUtilDlg& window, const QString& title, int maximum)
    {
        EXPECT_EQ(window.LoadedFile(), m_loaded.string());
        EXPECT_EQ(m_config.PlaybackWavFile, m_loaded.string());
        EXPECT_EQ(m_config.SpeakerFile, m_loaded.string());
        EXPECT_EQ(window.windowTitle(), title);
        EXPECT_EQ(window.Slider(IDC_POSITION_SLIDER)->maximum(), maximum);
        EXPECT_EQ(test::WavData(PlayWavTmp()), m_stale);
        EXPECT_TRUE(Leftovers(m_recorded).empty());
        EXPECT_TRUE(Leftovers(m_dir).empty());
        for (int id : {IDC_RECORD, IDC_PLAY, IDC_SAVE, IDC_OPEN})
            EXPECT_TRUE(window.GetDlgItem(id)->isEnabled()) << id;
        for (int id : {ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_OPTIONS_SETTINGS})
            EXPECT_TRUE(window.MenuCommand(id)->isEnabled()) << id;
        EXPECT_FALSE(window.IsConverting());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    fs::path m_dir = m_sandbox.Root() / "files";
    fs::path m_recorded = m_sandbox.Root() / "recorded";
    fs::path m_install = m_sandbox.Root() / "install";
    fs::path m_loaded = m_dir / "loaded.wav";
    fs::path m_mp3;
    std::string m_realConverter;
    std::vector<std::uint8_t> m_recording;
    std::vector<std::uint8_t> m_stale = test::ToneBytes(0.25);
};

// Each way of stopping a slow conversion, in each direction: the dialog had shown, its progress had
// moved, the commands were held; afterwards nothing changed and nothing was reported.
TEST_F(Mp3ConversionProgressTest, CancelStopsTheConverterAndChangesNothing)
{
    enum class Stop
    {
        CancelButton,
        EscapeOnTheDialog,
        ClosingTheWindow,
    };
    struct Case
    {
        const char* name;
        bool open;
        Stop stop;
    };
    // Progress over about a second, then a long silence the stop must cut short.
    Install({10, 0.1, 60.0, false});
    for (const Case& c :
         {Case{"save, Cancel", false, Stop::CancelButton}, Case{"open, Cancel", true, Stop::CancelButton},
          Case{"save, Escape", false, Stop::EscapeOnTheDialog},
          Case{"open, closing the window", true, Stop::ClosingTheWindow}})
    {
        SCOPED_TRACE(c.name);
        auto window = OpenWindow();
        const QString title = window->windowTitle();
        const int maximum = window->Slider(IDC_POSITION_SLIDER)->maximum();
        // A file of that name exists already: a cancelled save leaves it as it was.
        const fs::path target = m_recorded / "take.mp3";
        std::ofstream(target, std::ios::trunc) << "the earlier take";

        ConversionWatch watch(*window);
        bool secondCommandAsked = false;
        bool stopped = false;
        watch.onTick = [&](ConversionWatch& w)
        {
            if (stopped || w.barValues.size() < 2 || w.Dialog() == nullptr || !w.Dialog()->isVisible())
                return;
            // A second command while the first runs does nothing (not even a file dialog).
            if (!secondCommandAsked)
            {
                secondCommandAsked = true;
                window->OnCommand(ID_FILE_OPEN);
                window->OnCommand(ID_FILE_SAVE_AS);
                return;
            }
            stopped = true;
            switch (c.stop)
            {
            case Stop::CancelButton:
                w.ClickCancel();
                break;
            case Stop::EscapeOnTheDialog:
                QTest::keyClick(w.Dialog(), Qt::Key_Escape);
                break;
            case Stop::ClosingTheWindow:
                window->close();
                break;
            }
        };
        m_chooser.requests.clear();
        m_chooser.answers = {c.open ? m_mp3.string() : target.string()};
        if (c.open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();

        EXPECT_TRUE(watch.dialogShown);
        EXPECT_EQ(watch.label,
                  c.open ? QStringLiteral("Opening MP3\u2026") : QStringLiteral("Saving as MP3\u2026"));
        EXPECT_EQ(watch.modality, Qt::WindowModal);
        EXPECT_EQ(watch.dialogParent, window.get());
        EXPECT_GE(watch.barValues.size(), 2u) << "the progress moved";
        EXPECT_TRUE(secondCommandAsked);
        EXPECT_EQ(m_chooser.requests.size(), 1u) << "the second commands did not run";
        EXPECT_TRUE(watch.commandsHeld);
        EXPECT_TRUE(m_prompt.Requests().empty()) << m_prompt.Requests().front().text;
        EXPECT_EQ(test::FileBytes(target),
                  (std::vector<std::uint8_t>{'t', 'h', 'e', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 't',
                                             'a', 'k', 'e'}));
        ExpectNothingChanged(*window, title, maximum);
        fs::remove(target);
    }
}

// A slow conversion that succeeds: the dialog shows and its progress reaches the end, the window
// keeps painting, and the outcome is the one a quick conversion has.
TEST_F(Mp3ConversionProgressTest, SlowConversionShowsProgressWhileTheWindowPaints)
{
    Install({10, 0.2, 0.0, false});
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open" : "save");
        auto window = OpenWindow();
        ConversionWatch watch(*window);
        const fs::path target = m_recorded / "slow.mp3";
        m_chooser.answers = {open ? m_mp3.string() : target.string()};
        if (open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();

        EXPECT_TRUE(watch.dialogShown);
        ASSERT_FALSE(watch.barValues.empty());
        EXPECT_GE(watch.barValues.size(), 3u);
        EXPECT_GE(*watch.barValues.rbegin(), 70);
        // The converter ran about two seconds; the window painted throughout.
        EXPECT_GE(watch.ticksWhileConverting, 20);
        EXPECT_GE(watch.paintsWhileConverting, 10);
        if (open)
        {
            // Open returns once the first second plays; the file is the window's when its decoding
            // is whole, which a slow machine (or a sanitizer build) may reach only later.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsDecodingBehindPlayback(); }, 60000));
            EXPECT_TRUE(m_prompt.Requests().empty());
            EXPECT_TRUE(conversion::Mp3Converter::IsPlayableWav(PlayWavTmp()));
            EXPECT_EQ(m_config.PlaybackWavFile, PlayWavTmp());
            EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - song.mp3");
        }
        else
        {
            ASSERT_EQ(m_prompt.Count(), 1u);
            EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + target.string());
            EXPECT_TRUE(conversion::Mp3Converter::IsMp3Stream(target.string()));
            EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - slow.mp3");
        }
        EXPECT_TRUE(Leftovers(m_recorded).empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        m_prompt.Clear();
        m_config.PlaybackWavFile = m_config.SpeakerFile = m_loaded.string();
        m_config.Save();
    }
}

// A conversion shorter than the dialog's delay shows no dialog; its outcome is unchanged.
TEST_F(Mp3ConversionProgressTest, QuickConversionShowsNoDialog)
{
    Install({});
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open" : "save");
        auto window = OpenWindow();
        ConversionWatch watch(*window);
        const fs::path target = m_recorded / "quick.mp3";
        m_chooser.answers = {open ? m_mp3.string() : target.string()};
        if (open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();
        EXPECT_FALSE(watch.dialogShown);
        if (open)
        {
            EXPECT_TRUE(m_prompt.Requests().empty());
            EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - song.mp3");
            EXPECT_TRUE(conversion::Mp3Converter::IsPlayableWav(PlayWavTmp()));
        }
        else
        {
            ASSERT_EQ(m_prompt.Count(), 1u);
            EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + target.string());
            EXPECT_TRUE(conversion::Mp3Converter::IsMp3Stream(target.string()));
        }
        m_prompt.Clear();
    }
}

// A conversion the user may have left to itself (three seconds or more) asks for attention when it
// ends, saying how it ended.
TEST_F(Mp3ConversionProgressTest, ALongConversionTellsItsEnd)
{
    Install({16, 0.2, 0.0, false});
    auto window = OpenWindow();
    std::vector<std::string> asked;
    window->SetAttention([&asked](const std::string& text) { asked.push_back(text); });
    m_chooser.answers = {(m_recorded / "long.mp3").string()};
    window->OnFileSaveAs();
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(asked, std::vector<std::string>{"Saving as MP3 finished."});
    window->SetAttention({});
}

// A slow converter that ends "successfully" with junk: the output check still refuses it.
TEST_F(Mp3ConversionProgressTest, SlowConverterWithBadOutputGetsTheError)
{
    Install({8, 0.1, 0.0, true});
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open" : "save");
        auto window = OpenWindow();
        const QString title = window->windowTitle();
        const int maximum = window->Slider(IDC_POSITION_SLIDER)->maximum();
        ConversionWatch watch(*window);
        const fs::path target = m_recorded / "junk.mp3";
        m_chooser.answers = {open ? m_mp3.string() : target.string()};
        if (open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();
        EXPECT_TRUE(watch.dialogShown);
        ASSERT_EQ(m_prompt.Count(), 1u);
        const platform::PromptRequest box = m_prompt.Requests()[0];
        EXPECT_EQ(box.text.rfind(
                      open ? "Could not convert the mp3 file\n" : "Could not convert the recording\n", 0),
                  0u)
            << box.text;
        EXPECT_NE(box.text.find(open ? "no playable WAV data" : "no MP3 data"), std::string::npos)
            << box.text;
        EXPECT_EQ(box.icon, PromptIcon::Error);
        EXPECT_FALSE(fs::exists(target));
        ExpectNothingChanged(*window, title, maximum);
        m_prompt.Clear();
    }
}

// A converter that exists but cannot be started (its interpreter is missing): the start failure is
// reported as before, and its temporary output is gone.
TEST_F(Mp3ConversionProgressTest, ConverterThatCannotStartIsReported)
{
    {
        std::ofstream script(m_install / "lame", std::ios::trunc);
        script << "#!/no/such/interpreter\n";
    }
    fs::permissions(m_install / "lame", fs::perms::owner_all);
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open" : "save");
        auto window = OpenWindow();
        const QString title = window->windowTitle();
        const int maximum = window->Slider(IDC_POSITION_SLIDER)->maximum();
        const fs::path target = m_recorded / "never.mp3";
        m_chooser.answers = {open ? m_mp3.string() : target.string()};
        if (open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();
        ASSERT_EQ(m_prompt.Count(), 1u);
        const platform::PromptRequest box = m_prompt.Requests()[0];
        const std::string program = (m_install / "lame").string();
        EXPECT_EQ(box.text, (open ? "Failed to start mp3 to wav conversion process "
                                  : "Failed to start wav to mp3 conversion process ") +
                                program + " not found ! ");
        EXPECT_EQ(box.caption, "Tesmira Recording Utility");
        EXPECT_EQ(box.icon, PromptIcon::Error);
        EXPECT_FALSE(fs::exists(target));
        ExpectNothingChanged(*window, title, maximum);
        m_prompt.Clear();
    }
}

// A source that is no regular file is refused before anything opens it for reading: nothing blocks
// on a FIFO without a writer or an endless device, and the converter is never started.
TEST_F(Mp3ConversionProgressTest, SourceThatIsNoRegularFileIsRefusedAtOnce)
{
    const fs::path started = m_sandbox.Root() / "converter-started";
    {
        std::ofstream script(m_install / "lame", std::ios::trunc);
        script << "#!/bin/sh\ntouch '" << started.string() << "'\nexit 1\n";
    }
    fs::permissions(m_install / "lame", fs::perms::owner_all);

    struct Case
    {
        const char* name;
        bool open; // else the recording is saved as MP3
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"FIFO to open", true, [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder to open", true, [](const fs::path& p) { fs::create_directory(p); }},
        {"device to open", true, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"socket to open", true,
         [](const fs::path& p)
         {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             ASSERT_LT(p.string().size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, p.c_str());
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
        {"FIFO as the recording", false, [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    const std::string recording = m_config.MicrophoneFile;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = OpenWindow();
        const QString title = window->windowTitle();
        const int maximum = window->Slider(IDC_POSITION_SLIDER)->maximum();
        const fs::path source =
            m_dir / (std::string(c.open ? "odd" : "recording") + (c.open ? ".mp3" : ".wav"));
        fs::remove_all(source);
        c.make(source);
        const fs::path target = m_recorded / "from-odd.mp3";
        if (!c.open)
            m_config.MicrophoneFile = source.string();
        m_chooser.answers = {c.open ? source.string() : target.string()};
        if (c.open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();

        ASSERT_EQ(m_prompt.Count(), 1u);
        const std::string text = m_prompt.Requests()[0].text;
        // Open refuses it as it looks at what the file is; Save as when the converter would read it.
        EXPECT_EQ(text.rfind(c.open ? source.string() + " is a " : "Could not convert the recording\n", 0),
                  0u)
            << text;
        EXPECT_NE(text.find(source.string() + " is a "), std::string::npos) << text;
        EXPECT_NE(text.find(", not a regular file"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(started)) << "the converter was never started";
        EXPECT_FALSE(fs::exists(target));
        ExpectNothingChanged(*window, title, maximum);
        m_config.MicrophoneFile = recording;
        fs::remove_all(source);
        m_prompt.Clear();
    }
}

// The progress dialog over the main window, saving and opening, rendered off screen. With
// TESMIRA_SCREENSHOT_DIR set the pictures are written there (docs/screenshots/ holds the committed ones).
TEST_F(Mp3ConversionProgressTest, ScreenshotsOfTheProgressDialogOverTheWindow)
{
    // Four reports up to 40%, then a pause the picture is taken in; Cancel ends it.
    Install({4, 0.15, 60.0, false, 10});
    const fs::path take = m_dir / "Interview take 3.wav";
    const std::vector<std::uint8_t> tone = test::ToneBytes(95.0);
    test::WriteWav(take, 1, 16000, static_cast<std::uint32_t>(tone.size()), tone);
    m_config.SpeakerFile = m_config.PlaybackWavFile = take.string();
    m_config.Save();

    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open" : "save");
        CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
        CMainWindowTransport parts(window, m_config, platform::CurrentWaveDeviceService(),
                                   platform::CurrentMixerService());
        window.SetFileChooser(&m_chooser);
        window.OnInitDialog();
        window.show();
        QCoreApplication::processEvents();
        m_prompt.Clear();

        ConversionWatch watch(window);
        QImage shot;
        QRect dialogRect;
        bool taken = false;
        watch.onTick = [&](ConversionWatch& w)
        {
            if (taken || w.Bar() == nullptr || w.Bar()->value() < 40 || !w.Dialog()->isVisible())
                return;
            taken = true;
            QCoreApplication::processEvents();
            shot = window.grab().toImage();
            dialogRect = w.Dialog()->geometry().translated(-window.geometry().topLeft());
            QPainter painter(&shot);
            painter.drawPixmap(dialogRect.topLeft(), w.Dialog()->grab());
            painter.end();
            w.ClickCancel();
        };
        m_chooser.answers = {open ? m_mp3.string() : (m_recorded / "Interview take 3.mp3").string()};
        if (open)
            window.OnFileOpen();
        else
            window.OnFileSaveAs();

        ASSERT_TRUE(taken);
        EXPECT_TRUE(m_prompt.Requests().empty());
        EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatioF());
        // The dialog lies over the window, not beside it.
        EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(dialogRect))
            << dialogRect.x() << "," << dialogRect.y();
        if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
        {
            const QString name = open ? QStringLiteral("/mp3-opening-progress.png")
                                      : QStringLiteral("/mp3-saving-progress.png");
            EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + name));
        }
        window.close();
    }
}

// The progress reports of the real converter's two directions, as they arrive in pieces.
TEST(ConverterMessages, ReadsTheProgressOfBothDirections)
{
    struct Case
    {
        const char* name;
        std::vector<QByteArray> pieces;
        std::optional<int> percent;
    };
    const QByteArray encoderHead =
        "LAME 3.100 64bits (http://lame.sf.net)\nEncoding t.wav to t.mp3\n"
        "\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \n"
        "     0/       ( 0%)|    0:00/     :  |    0:00/     :  |         x|     :  \r";
    const std::vector<Case> cases = {
        {"encoder before its first frame", {encoderHead}, std::nullopt},
        {"encoder",
         {encoderHead, "\x1b[A\x1b[A\r   100/3336   ( 3%)|    0:00/    0:00|\n02:00-----\x1b[K\n",
          "\x1b[A\r  1668/3336   (50%)|    0:00/    0:00|    0:00/    0:00|   700.18x|    0:00 \n"},
         50},
        {"encoder report split between pieces",
         {encoderHead, "\r  2502/33", "36   (75%)|    0:00/    0:00|"},
         75},
        {"decoder",
         {"input:  t.mp3  (16 kHz, 1 channel, MPEG-2 Layer III)\n",
          "\rFrame#     3/3338    24 kbps  \b\b\b\b"},
         0},
        {"decoder further on",
         {"\rFrame#  1669/3338    24 kbps  \b\b\b\b\b\b\b\b", "\rFrame#  3338/3338    24 kbps  \b\b\b\b"},
         100},
        {"decoder whose estimate was short", {"\rFrame#  3400/3338    24 kbps  "}, 100},
        {"an error message only", {"Error reading headers in mp3 input file t.mp3.\n"}, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConverterMessages messages;
        for (const QByteArray& piece : c.pieces)
            messages.Append(piece);
        const std::optional<ConverterProgress> progress = messages.LatestProgress();
        ASSERT_EQ(progress.has_value(), c.percent.has_value());
        if (progress)
        {
            EXPECT_EQ(progress->Percent(), *c.percent);
        }
        EXPECT_EQ(messages.Text().find('\x1b'), std::string::npos);
        EXPECT_EQ(messages.Text().find('\b'), std::string::npos);
    }
}

// Of all the converter prints, only a line that reports an error is told: never its progress display
// or its statistics table (what a full disk used to show), and the last error when there are several.
TEST(ConverterMessages, TellsTheLastErrorLineAndNeverTheProgressTable)
{
    const QByteArray table =
        "LAME 3.100 64bits (http://lame.sf.net)\nUsing polyphase lowpass filter, transition band:  6819 Hz\n"
        "Encoding t.wav to t.mp3\nEncoding as 16 kHz single-ch MPEG-2 Layer III (10.7x)  24 kbps qval=3\n"
        "\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \n"
        "\x1b[A\r   141/141   (100%)|    0:00/    0:00|    0:00/    0:00|   730.04x|    0:00 \n"
        "-------------------------------------------------------------------------------\x1b[K\n"
        "   kbps       mono %     long switch short %\x1b[K\n"
        "   24.0      100.0        95.7   2.1   2.1\x1b[K\nWriting LAME Tag...done\nReplayGain: +2.9dB\n";
    struct Case
    {
        const char* name;
        QByteArray output;
        std::string line;
    };
    const Case cases[] = {
        {"a whole run's progress and statistics", table, ""},
        {"an output that cannot be made", "Can't init outfile '/x/.take.mp3.partial-abc'\n",
         "Can't init outfile '/x/.take.mp3.partial-abc'"},
        {"an error before the table", "Error reading headers in mp3 input file t.mp3.\n" + table,
         "Error reading headers in mp3 input file t.mp3."},
        {"the last of two errors",
         "Warning: unsupported audio format\nError writing ID3v2 tag: No space left on device\n",
         "Error writing ID3v2 tag: No space left on device"},
        {"nothing at all", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConverterMessages messages;
        messages.Append(c.output);
        EXPECT_EQ(messages.ErrorLine(), c.line);
    }
}

} // namespace
} // namespace tesmira::ui
