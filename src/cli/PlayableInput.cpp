#include "cli/PlayableInput.h"

#include "audio/CWaveFileReader.h"
#include "audio/GrowingWave.h"
#include "cli/InputWave.h"
#include "conversion/ConversionLoop.h"
#include "conversion/Mp3Converter.h"
#include "conversion/PlayableFile.h"
#include "conversion/WavDecodeRun.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace tesmira::cli
{
namespace
{
// A signal handler may portably write this type while the interrupted code reads it.
volatile std::sig_atomic_t g_conversionInterrupted = 0;

void OnConversionInterrupt(int)
{
    // Nothing is cancelled here: the conversion loop polls the flag and does the cancelling in
    // normal code.
    g_conversionInterrupted = 1;
}

// Ctrl-C, SIGTERM and SIGHUP cancel the conversion (its temporary output is removed) for the object's life.
class ConversionInterrupts
{
public:
    ConversionInterrupts()
    {
        g_conversionInterrupted = 0;
        struct sigaction action = {};
        action.sa_handler = OnConversionInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
        sigaction(SIGHUP, &action, &m_previousHup);
    }
    ~ConversionInterrupts()
    {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
        sigaction(SIGHUP, &m_previousHup, nullptr);
    }
    ConversionInterrupts(const ConversionInterrupts&) = delete;
    ConversionInterrupts& operator=(const ConversionInterrupts&) = delete;

private:
    struct sigaction m_previousInt = {};
    struct sigaction m_previousTerm = {};
    struct sigaction m_previousHup = {};
};

} // namespace

PlayableInput::PlayableInput() = default;
PlayableInput::~PlayableInput() = default;

// Runs `run` with an event loop of its own, showing its progress on a terminal.
conversion::ConversionResult PlayableInput::RunWithProgress(conversion::ConversionRun& run,
                                                            const std::string& what, bool untilPlayable)
{
    static int argc = 1;
    static char name[] = "tesmira";
    static char* argv[] = {name, nullptr};
    // The application lives as long as a run may go on behind the playback.
    if (QCoreApplication::instance() == nullptr)
        m_pApplication = std::make_unique<QCoreApplication>(argc, argv);

    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    const ConversionInterrupts interrupts;
    const conversion::ConversionResult result = conversion::RunConversionToEnd(
        run,
        [terminal, &what, &run](int percent)
        {
            // Once it plays, the playback's own line is what the terminal shows.
            if (terminal && !run.IsPlayable())
                std::fprintf(stderr, "\r%s %d %%", what.c_str(), percent);
        },
        [] { return g_conversionInterrupted != 0; }, untilPlayable);
    if (terminal)
        std::fputc('\n', stderr);
    return result;
}

std::shared_ptr<audio::GrowingWave> PlayableInput::Growing() const
{
    return m_pRun != nullptr ? m_pRun->Growing() : nullptr;
}

bool PlayableInput::DecodingFailed(std::ostream& err)
{
    if (m_pRun == nullptr)
        return false;
    QCoreApplication::processEvents();
    if (!m_pRun->IsEnded())
        return false;
    if (m_bFailureTold)
        return true;
    m_bFailureTold = TellFailure(m_pRun->Result(), err);
    return m_bFailureTold;
}

bool PlayableInput::TellFailure(const conversion::ConversionResult& result, std::ostream& err) const
{
    switch (result.outcome)
    {
    case conversion::ConversionOutcome::Converted:
        return false;
    case conversion::ConversionOutcome::Cancelled:
        err << m_strPrefix << "cancelled\n";
        return true;
    case conversion::ConversionOutcome::NotFound:
    case conversion::ConversionOutcome::NotStarted:
        err << m_strPrefix << "the MP3 converter could not be started\n";
        return true;
    case conversion::ConversionOutcome::Failed:
        break;
    }
    err << m_strPrefix << "cannot play " << m_strSource << ": " << result.errorText << '\n';
    return true;
}

std::string ToolProgramFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    const std::string program(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

bool PlayableInput::MakeFolder(const std::string& prefix, std::ostream& err)
{
    m_pFolder = std::make_unique<PlayFolder>();
    std::string error;
    if (m_pFolder->Create(error))
        return true;
    m_pFolder.reset();
    err << prefix << error << '\n';
    return false;
}

bool PlayableInput::Prepare(const std::string& path, const std::string& prefix, std::ostream& err)
{
    // What the file is, its content says: the window decides the same way (PlayableFile).
    conversion::PlayableFile file = conversion::ExaminePlayableFile(path);
    std::unique_ptr<conversion::ConversionRun> run;
    std::string what;
    bool playsWhileDecoded = false;
    switch (file.route)
    {
    case conversion::PlayRoute::AsStored:
        m_strPlayPath = path;
        break;
    case conversion::PlayRoute::CannotPlay:
        err << prefix << file.refusal << '\n';
        return false;
    case conversion::PlayRoute::Decode:
        if (!MakeFolder(prefix, err))
            return false;
        m_strPlayPath = m_pFolder->FilePath(kConvertedName);
        run = std::make_unique<conversion::WavDecodeRun>(std::move(file.decoder), path, m_strPlayPath);
        what = "decoding";
        playsWhileDecoded = true;
        break;
    case conversion::PlayRoute::Mp3:
    {
        // The converter installed with the tool, else the PATH's: the settings' "Install Directory"
        // is written by the window's start (its own folder, a build tree) and is not trusted here.
        const conversion::Mp3Converter converter(ToolProgramFolder());
        if (!converter.ProgramExists())
        {
            err << prefix << "cannot play the MP3 file " << path << ": the MP3 converter "
                << converter.ProgramPath() << " is not installed\n";
            return false;
        }
        if (!MakeFolder(prefix, err))
            return false;
        m_strPlayPath = m_pFolder->FilePath(kConvertedName);
        conversion::ConversionResult refusal;
        run = converter.PrepareDecode(path, m_strPlayPath, refusal);
        if (!run)
        {
            err << prefix << refusal.errorText << '\n';
            return false;
        }
        what = "converting the MP3 file";
        playsWhileDecoded = true;
        break;
    }
    }

    m_strSource = path;
    m_strPrefix = prefix;
    std::string readPath = m_strPlayPath;
    if (run)
    {
        // An MP3 plays from its first decoded second on; the converter goes on behind the playback.
        const conversion::ConversionResult result = RunWithProgress(*run, prefix + what, playsWhileDecoded);
        if (!run->IsEnded() && run->IsPlayable())
        {
            readPath = run->Growing()->ReadPath();
            m_pRun = std::move(run);
        }
        else if (TellFailure(result, err))
            return false;
    }

    // The file that plays is looked at before any device is: the engine's own box for a file it
    // cannot play is the window's text and does not say what is wrong with the file.
    audio::CWaveFileReader reader;
    if (!reader.Open(readPath))
    {
        err << prefix << reader.DescribeOpenError(path) << '\n';
        return false;
    }
    // A file still being decoded holds less than its header promises: that is no truncation.
    if (m_pRun != nullptr)
        return true;
    return CheckInputWaveData(reader, path, prefix, err);
}

} // namespace tesmira::cli
