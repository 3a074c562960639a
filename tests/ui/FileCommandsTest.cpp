/*
 * Drives the main window's Open and Save as commands on files in a sandbox folder and checks what
 * they leave behind: prompts, configuration, title, slider and files on disk. The fixture writes a
 * tone as the recording and encodes it with lame; a test then queues paths in the fake chooser,
 * runs a command and reads the recorded prompts. The window and the test share one configuration
 * object, so a command's effect can be read from it directly. Two plain tests call the MP3
 * converter's stream check and length estimate without a window. The programs that make the input
 * and reference files, such as lame, sox and flac, must be on the PATH.
 */
#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "TestSandbox.h"
#include "conversion/Mp3Converter.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QProcess>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <csignal>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;
using platform::PromptIcon;

// Waits with no time limit, so a hanging tool hangs the test. A program that cannot be started
// makes waitForFinished return false. The exit status is asked before the exit code because the
// code means something only after a normal exit.
bool RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Each test gets its own recording, MP3 and folders from the constructor. A test sets
// m_chooser.answers before it runs a command and reads m_prompt afterwards.
class FileCommandsTest : public ::testing::Test, public test::WindowOnFakes
{
public:
    FileCommandsTest() : WindowOnFakes(false)
    {
        // Both folders must exist before the recording and the MP3 are written into the first one
        // and before any test saves into the second.
        fs::create_directories(m_dir);
        fs::create_directories(m_recorded);
        // The folder values end in a separator because the expectations compare them and join
        // names to them as plain strings.
        m_config.RecordedDir = m_recorded.string() + "/";
        m_config.PlaybackDir = m_dir.string() + "/";
        m_config.MicrophoneFile = (m_dir / "TesmiraRecorded.wav").string();
        m_config.Save();
        m_recording = test::ToneBytes(1.5);
        test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(m_recording.size()),
                       m_recording);
        // A real MP3 file, made by the converter itself.
        m_mp3 = m_dir / "song.mp3";
        // A fatal assertion cannot be used in a constructor, so a failing lame is recorded here
        // and construction goes on; tests that need m_mp3 then fail too.
        EXPECT_TRUE(RunProgram("lame", {"--quiet", QString::fromStdString(m_config.MicrophoneFile),
                                        QString::fromStdString(m_mp3.string())}));
    }

    // The chooser is set before OnInitDialog, and the prompts are cleared after it, so a test
    // counts just the prompts its own commands raise. The caller owns the window, which keeps
    // pointers to the fixture's configuration and chooser and so must go before the fixture does.
    std::unique_ptr<CRecUtilDlg> OpenWindow()
    {
        auto window = std::make_unique<CRecUtilDlg>(&m_config, &m_deviceSelection, nullptr);
        window->SetFileChooser(&m_chooser);
        window->OnInitDialog();
        m_prompt.Clear();
        return window;
    }

    // No converter anywhere: an empty install folder and an empty PATH.
    void HideConverter()
    {
        // An existing but empty folder is used, so a search in it finds nothing.
        const fs::path empty = m_sandbox.Root() / "empty";
        fs::create_directories(empty);
        // From here on RunProgram finds none of the tools by name either. A test that still needs
        // them must put back PATH and InstallDirectory itself, as the loop over the failures does.
        m_sandbox.SetEnv("PATH", empty.string());
        m_config.InstallDirectory = empty.string() + "/";
    }

    // Where an opened MP3, FLAC, Ogg or Opus file is expected to be decoded to. It is built from
    // m_recorded and not from the configuration, so it stays right when a test changes how
    // RecordedDir is written.
    std::string PlayWavTmp() const { return (m_recorded / "PlayWavTmp.wav").string(); }

    // These initialisers read m_sandbox, which is inherited and therefore already constructed when
    // they run.
    fs::path m_dir = m_sandbox.Root() / "files";
    fs::path m_recorded = m_sandbox.Root() / "recorded";
    fs::path m_mp3;
    // The sample bytes alone, without a WAV header, so they compare directly with what
    // test::WavData returns. Two bytes make one frame, as the recording is 16-bit mono.
    std::vector<std::uint8_t> m_recording;
};

// Checks the whole chain of one Open: the request put to the chooser, the decoded file, both
// configuration entries, the title, the tooltip and the slider. It ends with a second start that
// must reuse the decoding.
TEST_F(FileCommandsTest, OpenMp3DecodesToPlayWavTmpAndTitlesTheMp3)
{
    auto window = OpenWindow();
    m_chooser.answers = {m_mp3.string()};
    window->OnFileOpen();

    ASSERT_EQ(m_chooser.requests.size(), 1u);
    const FileChoiceRequest& request = m_chooser.requests.front();
    EXPECT_EQ(request.kind, FileChoiceRequest::Kind::Open);
    EXPECT_EQ(request.firstFolder, m_dir.string() + "/");
    EXPECT_TRUE(request.initialName.empty());
    EXPECT_EQ(
        request.filters,
        (std::vector<std::pair<std::string, std::string>>{
            {"Playable files (*.wav *.mp3 *.flac *.ogg *.oga *.opus)",
             "*.wav *.mp3 *.flac *.ogg *.oga *.opus"},
            {"WAV Files: PCM, float, A-law, mu-law, ADPCM, GSM 6.10, RF64 (*.wav)", "*.wav"},
            {"mp3 files (*.mp3)", "*.mp3"},
            {"FLAC, Ogg Vorbis and Opus files (*.flac *.ogg *.oga *.opus)", "*.flac *.ogg *.oga *.opus"},
            {"All files (*)", "*"}}));
    EXPECT_EQ(request.defaultExtension, "wav");

    // A successful Open is silent, unlike a save, which reports the file it wrote.
    EXPECT_TRUE(m_prompt.Requests().empty());
    EXPECT_TRUE(conversion::Mp3Converter::IsPlayableWav(PlayWavTmp()));
    // Two entries describe one opened file: PlaybackWavFile names the WAV that is really played,
    // SpeakerFile the file the user chose. For an MP3 they differ, and the title follows the
    // chosen one.
    EXPECT_EQ(m_config.PlaybackWavFile, PlayWavTmp());
    EXPECT_EQ(m_config.SpeakerFile, m_mp3.string());
    EXPECT_EQ(m_config.PlaybackDir, m_dir.string() + "/");
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - song.mp3");
    EXPECT_EQ(window->GetDlgItem(IDC_PLAY)->toolTip(), "Play song.mp3");
    // The slider reflects the decoded WAV (lame decodes 16 kHz mono to 16 kHz mono, about 1.5 s).
    const int frames = window->Slider(IDC_POSITION_SLIDER)->maximum();
    // 1.5 s at 16000 frames a second are 24000 frames. The encoder's delay and padding shift that
    // number, so the bounds are one and two seconds.
    EXPECT_GT(frames, 16000);
    EXPECT_LT(frames, 16000 * 2);
    EXPECT_EQ(window->SampleRate(), 16000);
    // A single step equals the sample rate, so it moves the position by one second.
    EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->singleStep(), 16000);

    // The next start loads the same MP3 without running the converter (there is none now).
    window.reset();
    HideConverter();
    settings::CConfiguration reloaded;
    auto next = std::make_unique<CRecUtilDlg>(&reloaded, &m_deviceSelection, nullptr);
    // This window is built by hand because OpenWindow would clear the prompts raised during
    // OnInitDialog, and those are what the next check looks at.
    next->OnInitDialog();
    EXPECT_TRUE(m_prompt.Requests().empty()) << "no conversion was attempted";
    EXPECT_EQ(next->windowTitle(), "Tesmira Recording Utility - song.mp3");
    EXPECT_EQ(reloaded.PlaybackWavFile, PlayWavTmp());
    EXPECT_EQ(next->Slider(IDC_POSITION_SLIDER)->maximum(), frames);
}

// What a file is, Open goes by its content, not by the letters of its name: a dictaphone's capitals,
// an MP3 named .wav and a WAV named .mp3; FLAC, Ogg Vorbis and Opus are decoded like the WAVs of
// other codecs. What plays is compared with the file's own decoder's output (the MP3s: lame's).
TEST_F(FileCommandsTest, OpenGoesByTheFilesContentAndDecodesFlacOggAndOpus)
{
    const QString recording = QString::fromStdString(m_config.MicrophoneFile);
    // A failing tool is reported by name but does not stop the test, since this lambda is also
    // called from inside other lambdas.
    const auto make = [](const QString& program, const QStringList& arguments)
    { EXPECT_TRUE(RunProgram(program, arguments)) << program.toStdString(); };
    // One file to open: write puts it at the given path, and reference decodes that same file with
    // an independent program for comparison.
    struct Case
    {
        const char* name;
        std::function<void(const QString& path)> write;
        // The decoder that gives the expected samples; empty: the file itself plays.
        std::function<void(const QString& path, const QString& decoded)> reference;
        // The rate the window must report. The default is the recording's own; it stands last so
        // that just the Opus case has to give it.
        int rate = 16000;
    };
    const QString mp3 = QString::fromStdString(m_mp3.string());
    // The input type is forced because lame otherwise goes by the file name, and one of the files
    // is an MP3 whose name ends in .wav.
    const auto lameDecode = [&](const QString& path, const QString& decoded) {
        make("lame", {"--quiet", "--mp3input", "--decode", path, decoded});
    };
    const std::vector<Case> cases = {
        {"MEETING.MP3", [&](const QString& p) { fs::copy_file(m_mp3, p.toStdString()); }, lameDecode},
        {"mp3-inside.wav", [&](const QString& p) { fs::copy_file(m_mp3, p.toStdString()); }, lameDecode},
        {"wav-inside.mp3",
         [&](const QString& p) { fs::copy_file(m_config.MicrophoneFile, p.toStdString()); },
         {}},
        {"talk.flac",
         [&](const QString& p) {
             make("flac", {"-s", "-o", p, recording});
         },
         [&](const QString& p, const QString& d) {
             make("flac", {"-s", "-d", "-o", d, p});
         }},
        {"TALK.OGG",
         [&](const QString& p) {
             make("oggenc", {"-Q", "-o", p, recording});
         },
         [&](const QString& p, const QString& d) {
             make("oggdec", {"-Q", "-o", d, p});
         }},
        // Made from 48 kHz, where libsndfile and opusdec both decode at the codec's own rate.
        {"talk.opus",
         [&](const QString& p)
         {
             const QString wide = QString::fromStdString((m_dir / "wide.wav").string());
             make("sox", {recording, "-r", "48000", wide});
             make("opusenc", {"--quiet", wide, p});
         },
         [&](const QString& p, const QString& d) {
             // Dither would add noise to the reference and break the comparison, which allows a
             // difference of one step.
             make("opusdec", {"--quiet", "--rate", "48000", "--no-dither", p, d});
         },
         48000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir / c.name;
        c.write(QString::fromStdString(file.string()));
        auto window = OpenWindow();
        m_chooser.answers = {file.string()};
        window->OnFileOpen();

        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(m_prompt.Requests().empty()) << m_prompt.Requests().front().text;
        EXPECT_EQ(m_config.SpeakerFile, file.string());
        EXPECT_EQ(window->windowTitle(), QString("Tesmira Recording Utility - ") + c.name);
        EXPECT_EQ(window->SampleRate(), c.rate);
        // An empty std::function tests as false; it marks the WAV under an MP3 name, which must be
        // played in place and not be decoded to PlayWavTmp.
        if (!c.reference)
        {
            EXPECT_EQ(m_config.PlaybackWavFile, file.string()) << "a WAV plays itself, whatever its name";
            continue;
        }
        ASSERT_EQ(m_config.PlaybackWavFile, PlayWavTmp());
        const fs::path decoded = m_dir / (std::string(c.name) + "-reference.wav");
        c.reference(QString::fromStdString(file.string()), QString::fromStdString(decoded.string()));
        const std::vector<std::uint8_t> expected = test::WavData(decoded);
        const std::vector<std::uint8_t> played = test::WavData(PlayWavTmp());
        // The sizes must match before the loop below, because it indexes both buffers by the size
        // of the first.
        ASSERT_EQ(played.size(), expected.size());
        int largest = 0;
        // Each pair of bytes is one little-endian 16-bit sample: 0x34, 0x12 gives 0x1234, and
        // 0xFF, 0xFF gives -1 after the cast. The condition i + 1 < size leaves out a lone last
        // byte.
        for (std::size_t i = 0; i + 1 < played.size(); i += 2)
        {
            const auto a = static_cast<std::int16_t>(played[i] | (played[i + 1] << 8));
            const auto b = static_cast<std::int16_t>(expected[i] | (expected[i + 1] << 8));
            // The subtraction is done in int, so even 32767 - (-32768) = 65535 does not overflow.
            largest = std::max(largest, std::abs(a - b));
        }
        // One step leaves room for two decoders rounding the same sample differently; a shifted or
        // wrongly scaled decoding would differ by far more.
        EXPECT_LE(largest, 1);
        EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->maximum(), static_cast<int>(played.size() / 2));
    }
}

// A "Recorded Dir" written without its separator (by hand, by another program) still names the
// folder: the decoded MP3 goes into it, not beside it as "recordedPlayWavTmp.wav".
TEST_F(FileCommandsTest, AFolderValueWithoutItsSeparatorStillNamesTheFolder)
{
    m_config.RecordedDir = m_recorded.string();
    m_config.Save();
    // The value goes through the stored configuration before the window sees it, as one written by
    // hand would.
    EXPECT_TRUE(m_config.Load());
    auto window = OpenWindow();
    m_chooser.answers = {m_mp3.string()};
    window->OnFileOpen();
    EXPECT_TRUE(m_prompt.Requests().empty());
    EXPECT_EQ(m_config.PlaybackWavFile, PlayWavTmp());
    EXPECT_TRUE(fs::exists(PlayWavTmp()));
    EXPECT_FALSE(fs::exists(m_recorded.string() + "PlayWavTmp.wav"));
}

// A name of 255 bytes, the most the file system takes, is saved as WAV and as MP3, and so is a
// name whose ending is in capitals.
TEST_F(FileCommandsTest, SaveAsTakesANameOf255BytesAndAnEndingInCapitals)
{
    for (const char* extension : {".wav", ".mp3", ".WAV", ".Mp3"})
    {
        SCOPED_TRACE(extension);
        auto window = OpenWindow();
        // 251 letters and a four-character ending make exactly 255 bytes. A temporary name formed
        // by lengthening this one would no longer fit, so the save must not depend on such a name.
        const fs::path target = m_recorded / (std::string(251, 'n') + extension);
        m_chooser.answers = {target.string()};
        EXPECT_TRUE(window->OnFileSaveAs());
        ASSERT_EQ(m_prompt.Count(), 1u);
        EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + target.string());
        EXPECT_TRUE(fs::exists(target));
        m_prompt.Clear();
    }
}

// A WAV whose recorder died before fixing its sizes opens as the whole of what it holds.
TEST_F(FileCommandsTest, AWavLeftByACrashedRecorderOpensWhole)
{
    const std::vector<std::uint8_t> sound = test::ToneBytes(2.0);
    for (const bool riffSize0 : {false, true})
    {
        SCOPED_TRACE(riffSize0 ? "RIFF and data size 0" : "data size 0");
        const fs::path crashed = m_dir / "crashed.wav";
        // The size argument is what the header declares, here 0, while the full two seconds of
        // sound still follow it.
        test::WriteWav(crashed, 1, 16000, 0, sound);
        if (riffSize0)
        {
            // Opening for both reading and writing keeps the rest of the file; an output stream
            // alone would empty it.
            std::fstream file(crashed, std::ios::in | std::ios::out | std::ios::binary);
            // The RIFF size field is the four bytes right after the "RIFF" mark, at offsets 4 to
            // 7. The length is passed to write explicitly because the text consists of zero bytes
            // and would otherwise end at the first one.
            file.seekp(4);
            file.write("\0\0\0\0", 4);
        }
        auto window = OpenWindow();
        m_chooser.answers = {crashed.string()};
        window->OnFileOpen();
        EXPECT_TRUE(m_prompt.Requests().empty());
        EXPECT_EQ(m_config.PlaybackWavFile, crashed.string());
        EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->maximum(), static_cast<int>(sound.size() / 2));
    }
}

// The fourth thing to hold besides copy, prompt and title is that the saved copy becomes the
// loaded file, in the configuration and in the window alike.
TEST_F(FileCommandsTest, SaveAsWavCopiesTheRecordingAndLoadsIt)
{
    auto window = OpenWindow();
    const fs::path target = m_recorded / "copy.wav";
    m_chooser.answers = {target.string()};
    window->OnFileSaveAs();

    ASSERT_EQ(m_chooser.requests.size(), 1u);
    const FileChoiceRequest& request = m_chooser.requests.front();
    EXPECT_EQ(request.kind, FileChoiceRequest::Kind::Save);
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // prefix test. The rest of the name depends on the clock, so just its length is compared,
    // which requires each part of date and time to have a fixed width.
    EXPECT_EQ(request.initialName.rfind(m_config.RecordedDir + "Record_", 0), 0u) << request.initialName;
    EXPECT_EQ(request.initialName.size(),
              m_config.RecordedDir.size() + std::string("Record_Jan 05 2010 14-03-27").size());

    EXPECT_EQ(test::WavData(target), m_recording) << "byte-exact sample data";
    // 12 bytes of RIFF header, 8 + 18 for the format chunk and 8 for the data chunk's header make
    // 46; the samples follow.
    EXPECT_EQ(test::FileBytes(target).size(), 46 + m_recording.size()) << "an 18-byte format chunk";
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + target.string());
    EXPECT_EQ(m_prompt.Requests()[0].caption, "Tesmira Audio Saving");
    EXPECT_EQ(m_prompt.Requests()[0].icon, PromptIcon::Information);
    EXPECT_EQ(m_config.PlaybackWavFile, target.string());
    EXPECT_EQ(window->LoadedFile(), target.string());
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - copy.wav");
    EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->maximum(), static_cast<int>(m_recording.size() / 2));
}

// A WAV save onto an earlier file that runs out of room half-way (the process may write no more than
// 64 KB per file, as a full disk would refuse it) says so and leaves the earlier file as it was.
TEST_F(FileCommandsTest, SaveAsWavOnAFullDiskKeepsTheFileItWouldReplace)
{
    // Eight seconds at 16000 frames of two bytes are 256000 bytes, well over the limit of 65536,
    // so the write has to fail part of the way through.
    const std::vector<std::uint8_t> longer = test::ToneBytes(8.0);
    test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(longer.size()), longer);
    ASSERT_GT(longer.size(), 64u * 1024u);
    auto window = OpenWindow();
    const QString title = window->windowTitle();
    const fs::path target = m_recorded / "meeting.wav";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the save begins.
    std::ofstream(target) << "the earlier meeting";
    m_chooser.answers = {target.string()};
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Crossing the file size limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error code that the program can report.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Just the soft limit is lowered. A process may raise it again up to the hard limit, but
    // without privileges it could not undo a lowered hard limit.
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // No assertion stands between lowering and restoring the limit, since a fatal one would return
    // early and leave the limit and the ignored signal in force for later tests.
    window->OnFileSaveAs();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);

    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].text,
              "Can't write file : \n" + target.string() + " (the file is larger than the system allows)");
    EXPECT_EQ(m_prompt.Requests()[0].caption, "Tesmira Audio Saving");
    EXPECT_EQ(m_prompt.Requests()[0].icon, PromptIcon::Warning);
    // The array of the literal ends in a null character that was not written to the file, hence
    // the - 1.
    EXPECT_EQ(test::FileBytes(target), std::vector<std::uint8_t>(std::begin("the earlier meeting"),
                                                                 std::end("the earlier meeting") - 1));
    // A failed save must not leave its unfinished file in the folder either.
    for (const auto& entry : fs::directory_iterator(m_recorded))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
    EXPECT_EQ(window->windowTitle(), title) << "nothing was loaded";
}

TEST_F(FileCommandsTest, SaveAsMp3EncodesTheRecordingEvenWithAnotherFileLoaded)
{
    auto window = OpenWindow();
    const fs::path other = m_dir / "other.wav";
    // One second at 8000 frames of two bytes is the 16000 bytes declared here. Rate and length
    // both differ from the recording's.
    test::WriteWav(other, 1, 8000, 16000, test::ToneBytes(1.0, 8000));
    window->LoadPlaybackFile(other.string(), true);

    const fs::path target = m_recorded / "take.mp3";
    m_chooser.answers = {target.string()};
    window->OnFileSaveAs();

    EXPECT_TRUE(conversion::Mp3Converter::IsMp3Stream(target.string()));
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + target.string());
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - take.mp3");
    EXPECT_EQ(m_config.SpeakerFile, target.string());
    EXPECT_EQ(m_config.PlaybackWavFile, other.string()) << "the WAV loaded before still plays";
    EXPECT_EQ(m_config.RecordedDir, m_recorded.string() + "/");
    // The converter decodes its output back to about the recording's length.
    ASSERT_TRUE(RunProgram("lame", {"--quiet", "--decode", QString::fromStdString(target.string()),
                                    QString::fromStdString((m_dir / "back.wav").string())}));
    // The loaded other.wav holds 16000 bytes of sound, less than half of the 1.5 s recording, so
    // encoding the loaded file by mistake would show here as too short a result.
    EXPECT_GT(test::WavData(m_dir / "back.wav").size(), m_recording.size() / 2);
}

// A saved file gets the mode any new file of the user gets (the umask's), whether copied or encoded.
TEST_F(FileCommandsTest, SavedFilesGetTheModeOfANewFile)
{
    struct Case
    {
        const char* name;
        mode_t umask;
    };
    for (const Case& c :
         {Case{"wav", 022}, Case{"mp3", 022}, Case{"wav", 027}, Case{"mp3", 027}, Case{"mp3", 002}})
    {
        // The two low octal digits are printed by hand: 022 is 18, 18 / 8 % 8 = 2 and 18 % 8 = 2,
        // which gives "022".
        SCOPED_TRACE(std::string(c.name) + " under umask 0" + std::to_string(c.umask / 8 % 8) +
                     std::to_string(c.umask % 8));
        // The umask belongs to the whole process, so it is put back right after the save and
        // before any fatal assertion can leave the test.
        const mode_t previous = ::umask(c.umask);
        auto window = OpenWindow();
        const fs::path target = m_recorded / (std::string("moded.") + c.name);
        // Cases share two file names. Without the removal a save could keep the mode of the file
        // left by an earlier case.
        fs::remove(target);
        m_chooser.answers = {target.string()};
        window->OnFileSaveAs();
        ::umask(previous);
        ASSERT_TRUE(fs::exists(target));
        struct stat info = {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask 07777 drops the file type bits. Under 022 the expected mode is 0644, under 027
        // it is 0640 and under 002 it is 0664.
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~c.umask);
    }
}

TEST_F(FileCommandsTest, SavingAnMp3AfterOpeningAnMp3KeepsTheDecodedWavPlaying)
{
    auto window = OpenWindow();
    // The answers are used in order, the first by Open and the second by Save as.
    m_chooser.answers = {m_mp3.string(), (m_recorded / "again.mp3").string()};
    window->OnFileOpen();
    window->OnFileSaveAs();
    EXPECT_EQ(m_config.PlaybackWavFile, PlayWavTmp()) << "never the MP3 file itself";
    // The step still comes from the decoded WAV's rate, so the save has not replaced what the
    // slider describes.
    EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->singleStep(), 16000);
}

// Bytes before an MP3's first frame, of the kinds found in the wild; the converter decodes all of them.
struct LeadingBytes
{
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// Builds a ten-byte tag header and a body of zeros. The size is stored in four groups of seven
// bits, highest first, and leaves out the header: 700 = 5 * 128 + 60 becomes 0, 0, 5, 60. Four
// groups hold 28 bits, so bodyBytes must stay below 2^28.
std::vector<std::uint8_t> Id3v2Tag(std::size_t bodyBytes)
{
    std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0})
        tag.push_back(static_cast<std::uint8_t>((bodyBytes >> shift) & 0x7F));
    tag.resize(tag.size() + bodyBytes, 0);
    return tag;
}

std::vector<LeadingBytes> LeadingPaddingAndJunk()
{
    const std::string junk = "junk before the first frame\n";
    const std::vector<std::uint8_t> text(junk.begin(), junk.end());
    // The tag declares 700 bytes and takes 710 with its header; the 500 zeros after it are outside
    // the declared size. Skipping the tag is therefore not enough to land on the first frame.
    std::vector<std::uint8_t> tagThenPadding = Id3v2Tag(700);
    tagThenPadding.resize(tagThenPadding.size() + 500, 0);
    return {{"zero padding", std::vector<std::uint8_t>(1000, 0)},
            {"text", text},
            {"ID3v2 tag, then padding", tagThenPadding}};
}

TEST_F(FileCommandsTest, Mp3WithPaddingOrJunkBeforeItsFirstFrameOpens)
{
    const std::vector<std::uint8_t> stream = test::FileBytes(m_mp3);
    for (const LeadingBytes& lead : LeadingPaddingAndJunk())
    {
        SCOPED_TRACE(lead.name);
        // The decoding of the previous case is removed, or the check that PlayWavTmp is playable
        // could pass on the old file.
        fs::remove(PlayWavTmp());
        const fs::path padded = m_dir / "padded.mp3";
        std::ofstream file(padded, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(lead.bytes.data()),
                   static_cast<std::streamsize>(lead.bytes.size()));
        file.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        // Closing flushes the stream, so the window reads the complete file.
        file.close();

        auto window = OpenWindow();
        m_chooser.answers = {padded.string()};
        window->OnFileOpen();
        EXPECT_TRUE(m_prompt.Requests().empty()) << (m_prompt.Count() ? m_prompt.Requests()[0].text : "");
        EXPECT_TRUE(conversion::Mp3Converter::IsPlayableWav(PlayWavTmp()));
        EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - padded.mp3");
    }
}

// What the input check takes for an MP3 stream: a frame header at the start (after any ID3v2 tag), or
// within the first 64 KiB when the frames that follow it confirm it. Random bytes hold frame-header
// look-alikes by the dozen, and the converter "decodes" them into noise, so a lone look-alike is no stream.
// The length an MP3 is expected to decode to, before it is decoded (the position slider's range and
// the progress while it decodes): from the frame count of its Xing/Info header, or from its bytes at a
// constant bit rate, within the encoder's delay and padding of what the converter decodes.
TEST(Mp3Estimate, ExpectsTheLengthTheConverterDecodes)
{
    // One way of encoding, with the rate and channel count of its source. fromFrameCount says
    // which path the estimate must take: the count in the header frame, or the byte size at a
    // constant bit rate.
    struct Case
    {
        const char* name;
        QStringList encoding;
        int rate;
        int channels;
        bool fromFrameCount;
    };
    test::TestSandbox sandbox;
    for (const Case& c :
         {Case{"constant rate with an Info header", {"-b", "64"}, 16000, 1, true},
          Case{"variable rate with a Xing header", {"-V", "5"}, 44100, 2, true},
          Case{"constant rate without a header", {"-t", "-b", "128"}, 44100, 2, false},
          Case{"constant rate without a header, MPEG-2", {"-t", "-b", "32"}, 22050, 1, false}})
    {
        SCOPED_TRACE(c.name);
        const fs::path wav = sandbox.Root() / "source.wav";
        const fs::path mp3 = sandbox.Root() / "source.mp3";
        const fs::path decoded = sandbox.Root() / "decoded.wav";
        ASSERT_TRUE(RunProgram("sox", {"-n", "-r", QString::number(c.rate), "-c", QString::number(c.channels),
                                       "-b", "16", QString::fromStdString(wav.string()), "synth", "7",
                                       "pinknoise", "vol", "0.3"}));
        ASSERT_TRUE(RunProgram("lame", QStringList{"--quiet"} << c.encoding
                                                              << QString::fromStdString(wav.string())
                                                              << QString::fromStdString(mp3.string())));
        ASSERT_TRUE(
            RunProgram("lame", {"--silent", "--mp3input", "--decode", QString::fromStdString(mp3.string()),
                                QString::fromStdString(decoded.string())}));
        const std::optional<conversion::Mp3Estimate> estimate =
            conversion::Mp3Converter::Estimate(mp3.string());
        ASSERT_TRUE(estimate.has_value());
        EXPECT_EQ(estimate->sampleRate, static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(estimate->channels, c.channels);
        EXPECT_EQ(estimate->fromFrameCount, c.fromFrameCount);
        // A frame is two bytes per channel, so stereo data is divided by 4: 7 s at 44100 are
        // 308700 frames or 1234800 bytes.
        const auto frames =
            static_cast<double>(test::WavData(decoded).size() / (2u * static_cast<unsigned>(c.channels)));
        // The tolerance is 3456 frames, about 0.08 s at 44100, which leaves room for encoder delay
        // and padding but not for a wrong bit rate or channel count.
        EXPECT_NEAR(static_cast<double>(estimate->frames), frames, 3 * 1152)
            << "7 s are " << 7 * c.rate << " frames";
    }
}

TEST(Mp3StreamCheck, FindsTheFirstFrameBehindPaddingButNoLookAlikes)
{
    test::TestSandbox sandbox;
    const fs::path wav = sandbox.Root() / "tone.wav";
    const std::vector<std::uint8_t> tone = test::ToneBytes(1.0);
    test::WriteWav(wav, 1, 16000, static_cast<std::uint32_t>(tone.size()), tone);
    const fs::path mp3 = sandbox.Root() / "tone.mp3";
    ASSERT_TRUE(RunProgram(
        "lame", {"--quiet", QString::fromStdString(wav.string()), QString::fromStdString(mp3.string())}));
    const std::vector<std::uint8_t> stream = test::FileBytes(mp3);

    std::vector<std::uint8_t> noise(20000);
    // The fixed seed yields the same bytes on each run, so the result of this case does not vary.
    std::mt19937 random(7);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(random());
    const std::string junk = "junk\n";
    std::vector<std::uint8_t> lookAlike(junk.begin(), junk.end());
    lookAlike.insert(lookAlike.end(), {0xFF, 0xFB, 0x90, 0x00});
    // The filler contains no 0xFF, with which a frame header begins, so no second frame can
    // confirm the look-alike.
    lookAlike.resize(5000, 0x55);

    struct Case
    {
        std::string name;
        std::vector<std::uint8_t> lead;
        bool withStream;
        bool expected;
    };
    // The two padding cases sit on either side of the limit: 65537 zeros put the first frame out
    // of reach, 65535 leave it in reach. The large tag takes 100010 bytes, more than 64 KiB, so it
    // passes only if the search is counted from the tag's end.
    std::vector<Case> cases = {
        {"the encoder's own output", {}, true, true},
        {"random bytes", noise, false, false},
        {"one frame-header look-alike in junk", lookAlike, false, false},
        {"first frame beyond 64 KiB of padding", std::vector<std::uint8_t>(64 * 1024 + 1, 0), true, false},
        {"first frame at the end of 64 KiB of padding", std::vector<std::uint8_t>(64 * 1024 - 1, 0), true,
         true},
        {"ID3v2 tag beyond whose end 64 KiB are searched", Id3v2Tag(100000), true, true},
    };
    for (const LeadingBytes& lead : LeadingPaddingAndJunk())
        cases.push_back({lead.name, lead.bytes, true, true});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = sandbox.Root() / "candidate.mp3";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(c.lead.data()), static_cast<std::streamsize>(c.lead.size()));
        if (c.withStream)
            file.write(reinterpret_cast<const char*>(stream.data()),
                       static_cast<std::streamsize>(stream.size()));
        file.close();
        EXPECT_EQ(conversion::Mp3Converter::IsMp3Stream(path.string()), c.expected);
    }
}

// Each way a conversion or a save can fail: a clear message, no success message, nothing changed.
TEST_F(FileCommandsTest, FailuresChangeNothingAndReportThemselves)
{
    // One failing command. prepare runs with the window already open and may damage the recording
    // or hide the converter; the loop repairs both.
    struct Case
    {
        const char* name;
        bool open;                                             // the Open command, else Save as
        std::function<std::string(FileCommandsTest&)> prepare; // returns the chosen path
        // A text that begins with a slash is completed with m_dir in front, since the sandbox
        // folder is not known when the table is written.
        std::string expectedStart;
        PromptIcon icon;
    };
    const std::vector<Case> cases = {
        {"random bytes named .mp3", true,
         [](FileCommandsTest& t)
         {
             std::vector<char> noise(20000);
             std::mt19937 random(7);
             for (char& c : noise)
                 c = static_cast<char>(random());
             const fs::path p = t.m_dir / "noise.mp3";
             std::ofstream(p, std::ios::binary)
                 .write(noise.data(), static_cast<std::streamsize>(noise.size()));
             return p.string();
         },
         "/noise.mp3 is not a sound file this program can play", PromptIcon::Error},
        {"missing MP3 file", true, [](FileCommandsTest& t) { return (t.m_dir / "gone.mp3").string(); },
         "cannot open ", PromptIcon::Error},
        {"an M4A file", true,
         [](FileCommandsTest& t)
         {
             const fs::path p = t.m_dir / "talk.m4a";
             EXPECT_TRUE(RunProgram("ffmpeg", {"-loglevel", "error", "-y", "-i",
                                               QString::fromStdString(t.m_config.MicrophoneFile), "-c:a",
                                               "aac", QString::fromStdString(p.string())}));
             return p.string();
         },
         "/talk.m4a is an MPEG-4 audio file (M4A/AAC), which this program cannot play", PromptIcon::Error},
        {"an M4A file named .wav", true,
         [](FileCommandsTest& t)
         {
             const fs::path p = t.m_dir / "talk.wav";
             // The container is named explicitly because ffmpeg would otherwise choose it by the
             // ending .wav.
             EXPECT_TRUE(RunProgram("ffmpeg", {"-loglevel", "error", "-y", "-i",
                                               QString::fromStdString(t.m_config.MicrophoneFile), "-c:a",
                                               "aac", "-f", "mp4", QString::fromStdString(p.string())}));
             return p.string();
         },
         "/talk.wav is an MPEG-4 audio file (M4A/AAC), which this program cannot play", PromptIcon::Error},
        {"an empty .wav", true,
         [](FileCommandsTest& t)
         {
             const fs::path p = t.m_dir / "empty.wav";
             // Creates an empty file. The braces matter: with parentheses the line would declare a
             // new variable named p.
             std::ofstream{p};
             return p.string();
         },
         "/empty.wav is an empty file, which this program cannot play", PromptIcon::Error},
        {"no converter for opening", true,
         [](FileCommandsTest& t)
         {
             t.HideConverter();
             return t.m_mp3.string();
         },
         "mp3 to wav conversion file ", PromptIcon::Error},
        {"a text file named .wav saved as MP3", false,
         [](FileCommandsTest& t)
         {
             std::ofstream(t.m_config.MicrophoneFile) << "just some text, not a recording\n";
             return (t.m_recorded / "text.mp3").string();
         },
         "Could not convert the recording\n", PromptIcon::Error},
        {"no converter for saving", false,
         [](FileCommandsTest& t)
         {
             t.HideConverter();
             return (t.m_recorded / "x.mp3").string();
         },
         "wav to mp3 conversion file ", PromptIcon::Error},
        {"other extension", false, [](FileCommandsTest& t) { return (t.m_recorded / "take.ogg").string(); },
         "Only wav and mp3 files can be saved.", PromptIcon::Warning},
        {"target folder missing", false,
         [](FileCommandsTest& t) { return (t.m_recorded / "no such folder" / "x.wav").string(); },
         "Can't create file : \n", PromptIcon::Warning},
        {"recording unreadable", false,
         [](FileCommandsTest& t)
         {
             fs::remove(t.m_config.MicrophoneFile);
             return (t.m_recorded / "x.wav").string();
         },
         "Can't open file : \n", PromptIcon::Warning},
    };

    // getenv may return null, from which a std::string must not be built. The value is copied
    // because a later change of the environment can invalidate the pointer.
    const char* path = std::getenv("PATH");
    const std::string originalPath = path != nullptr ? path : "";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileCommandsTest* self = this;
        // A stale decoding of an earlier MP3 lies in the folder; it must neither change nor be loaded.
        const std::vector<std::uint8_t> stale = test::ToneBytes(0.25);
        test::WriteWav(PlayWavTmp(), 1, 16000, static_cast<std::uint32_t>(stale.size()), stale);
        // Some cases overwrite or delete the recording, so it is written afresh for each one.
        test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(m_recording.size()),
                       m_recording);
        const std::string savedInstall = m_config.InstallDirectory;
        auto window = OpenWindow();
        // The state is noted after the window has opened and before prepare runs, so the
        // comparisons below show what the command itself changed.
        const QString title = window->windowTitle();
        const std::string playbackWav = m_config.PlaybackWavFile;
        const std::string speakerFile = m_config.SpeakerFile;
        const int maximum = window->Slider(IDC_POSITION_SLIDER)->maximum();

        const std::string chosen = c.prepare(*self);
        m_chooser.answers = {chosen};
        if (c.open)
            window->OnFileOpen();
        else
            window->OnFileSaveAs();

        // This has to be fatal, since front() on the next line needs a prompt to be there.
        ASSERT_EQ(m_prompt.Count(), 1u);
        const platform::PromptRequest box = m_prompt.Requests().front();
        // A refusal at Open names the chosen file first.
        const std::string expected =
            c.expectedStart[0] == '/' ? m_dir.string() + c.expectedStart : c.expectedStart;
        EXPECT_EQ(box.text.rfind(expected, 0), 0u) << box.text;
        EXPECT_EQ(box.text.find("Saved to file"), std::string::npos);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_TRUE(box.ownedByWindow);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(m_config.PlaybackWavFile, playbackWav);
        EXPECT_EQ(m_config.SpeakerFile, speakerFile);
        EXPECT_EQ(window->Slider(IDC_POSITION_SLIDER)->maximum(), maximum);
        EXPECT_EQ(test::WavData(PlayWavTmp()), stale) << "the earlier decoding is untouched";
        if (!c.open)
        {
            EXPECT_FALSE(fs::exists(chosen));
        }

        // Undoes HideConverter for the next case, whose preparation may need a tool from the PATH.
        m_sandbox.SetEnv("PATH", originalPath);
        m_config.InstallDirectory = savedInstall;
    }
}

TEST_F(FileCommandsTest, ConverterErrorTextReachesTheUser)
{
    auto window = OpenWindow();
    // A file that starts like an MP3 frame but holds nothing the decoder accepts.
    const fs::path broken = m_dir / "broken.mp3";
    std::vector<char> bytes = {static_cast<char>(0xFF), static_cast<char>(0xFB), static_cast<char>(0x90), 0};
    std::ofstream(broken, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_chooser.answers = {broken.string()};
    window->OnFileOpen();
    ASSERT_EQ(m_prompt.Count(), 1u);
    const std::string text = m_prompt.Requests()[0].text;
    EXPECT_NE(text.find(broken.string()), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos)
        << "no terminal control sequences of the progress display";
    // Nothing was decoded earlier in this test, so a file here could only be the remains of the
    // failed conversion.
    EXPECT_FALSE(fs::exists(PlayWavTmp()));
}

TEST_F(FileCommandsTest, TruncatedRecordingCopiesWhatIsThereAndEnds)
{
    // The header promises twice the bytes that follow it.
    test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(2 * m_recording.size()),
                   m_recording);
    auto window = OpenWindow();
    const fs::path target = m_recorded / "short.wav";
    m_chooser.answers = {target.string()};
    window->OnFileSaveAs();
    const std::vector<std::uint8_t> copied = test::WavData(target);
    ASSERT_FALSE(copied.empty());
    // The check asks for no more than the bytes present and for a matching beginning; it does not
    // fix how close to the end the copy must come.
    EXPECT_LE(copied.size(), m_recording.size());
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), m_recording.begin()));
}

TEST_F(FileCommandsTest, SavingTheRecordingOntoItselfKeepsIt)
{
    auto window = OpenWindow();
    // Source and target are the same path, so a save that emptied its target before reading would
    // lose the recording.
    m_chooser.answers = {m_config.MicrophoneFile};
    window->OnFileSaveAs();
    EXPECT_EQ(test::WavData(m_config.MicrophoneFile), m_recording);
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + m_config.MicrophoneFile);
}

TEST_F(FileCommandsTest, CancelledDialogsDoNothing)
{
    auto window = OpenWindow();
    const QString title = window->windowTitle();
    // A null answer stands for a cancelled dialog. The commands go through OnCommand with their
    // menu identifiers, so that dispatch is covered too, and the two requests show that both
    // dialogs were asked for.
    m_chooser.answers = {std::nullopt, std::nullopt};
    window->OnCommand(ID_FILE_OPEN);
    window->OnCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(m_chooser.requests.size(), 2u);
    EXPECT_TRUE(m_prompt.Requests().empty());
    EXPECT_EQ(window->windowTitle(), title);
}

} // namespace
} // namespace tesmira::ui
