#include "ConverterProcessRun.h"

#include "audio/GrowingWave.h"
#include "platform/files/PendingFile.h"
#include "platform/files/PlainReason.h"
#include "platform/files/WrittenFileCut.h"

#include <QFileInfo>

#include <algorithm>
#include <system_error>

#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tesmira::conversion
{

ConverterProcessRun::ConverterProcessRun(Job job, QObject* parent)
    : ConversionRun(parent), m_job(std::move(job))
{
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(kKillGraceMs);
    connect(&m_killTimer, &QTimer::timeout, &m_process, &QProcess::kill);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ConverterProcessRun::OnOutput);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ConverterProcessRun::OnOutput);
    connect(&m_process, &QProcess::finished, this, &ConverterProcessRun::OnFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &ConverterProcessRun::OnError);
    connect(&m_outputWatch, &QTimer::timeout, this, &ConverterProcessRun::WatchOutput);
}

ConverterProcessRun::~ConverterProcessRun()
{
    // Only reached with a converter still running when its owner goes away mid-run: it must not
    // outlive the window, nor write on into the removed output.
    if (m_process.state() != QProcess::NotRunning)
    {
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished(1000);
    }
    if (m_pGrowing)
        m_pGrowing->MarkAbandoned();
}

std::string ConverterArgumentPath(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path : "./" + path;
}

void ConverterProcessRun::Start()
{
    if (IsEnded() || m_pOutput)
        return;
    const QFileInfo target(QString::fromStdString(m_job.target));
    m_pOutput = std::make_unique<platform::PendingFile>(m_job.target);
    if (!m_pOutput->Created())
    {
        End({ConversionOutcome::Failed,
             platform::WithReason("Cannot create a file in " + target.absolutePath().toStdString(),
                                  m_pOutput->Error()),
             m_pOutput->Error()});
        return;
    }
    m_process.setProgram(QString::fromStdString(m_job.program));
    m_process.setArguments(QStringList(m_job.arguments)
                           << QString::fromStdString(ConverterArgumentPath(m_pOutput->Path())));
    m_process.setStandardInputFile(QProcess::nullDevice());
    if (m_job.growingOutput)
    {
        // The player opens the temporary by its descriptor's name: it keeps reading the same file
        // when the temporary takes the target's name.
        m_pGrowing = std::make_shared<audio::GrowingWave>(m_pOutput->OpenPath(), m_job.expectedFrames);
        m_outputWatch.start(kFirstSoundPollMs);
    }
    m_process.start();
}

void ConverterProcessRun::WatchOutput()
{
    if (IsEnded() || m_bCancelled || !m_pOutput)
        return;
    struct stat info
    {
    };
    if (::stat(m_pOutput->OpenPath().c_str(), &info) != 0)
        return;
    const auto written = static_cast<std::uint64_t>(info.st_size);
    if (m_job.expectedOutputBytes != 0)
        ReportPercent(
            static_cast<int>(std::min<std::uint64_t>(99, written * 100 / m_job.expectedOutputBytes)));
    if (IsPlayable())
        return;
    if (CanStartPlaying(m_pOutput->OpenPath()))
    {
        m_outputWatch.setInterval(kProgressPollMs);
        MarkPlayable();
    }
}

void ConverterProcessRun::ReportPercent(int percent)
{
    // Two sources may tell it (the converter's display, the output's size): the bar only goes forward.
    if (percent <= m_nLastPercent)
        return;
    m_nLastPercent = percent;
    emit Progress(percent);
}

void ConverterProcessRun::Cancel()
{
    if (IsEnded() || m_bCancelled)
        return;
    m_bCancelled = true;
    // With no child there is no finished signal to wait for; ending here also makes a later Start
    // return at once.
    if (m_process.state() == QProcess::NotRunning)
    {
        End({ConversionOutcome::Cancelled, {}});
        return;
    }
    m_process.terminate();
    m_killTimer.start();
}

void ConverterProcessRun::OnOutput()
{
    m_errors.Append(m_process.readAllStandardError());
    m_messages.Append(m_process.readAllStandardOutput());
    std::optional<ConverterProgress> progress = m_errors.LatestProgress();
    if (!progress)
        progress = m_messages.LatestProgress();
    if (!progress || m_bCancelled)
        return;
    ReportPercent(progress->Percent());
}

void ConverterProcessRun::OnError(QProcess::ProcessError error)
{
    // A converter that crashed or was stopped ends through OnFinished; only a start that failed
    // ends here (no finished signal follows it).
    if (error != QProcess::FailedToStart)
        return;
    End({m_bCancelled ? ConversionOutcome::Cancelled : ConversionOutcome::NotStarted, {}, WhyNotStarted()});
}

int ConverterProcessRun::WhyNotStarted() const
{
    // The start needs pipes to the child and an executable program; whichever the system refuses now
    // is why (too many open files would otherwise read as a converter that is not there).
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return errno;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (::access(m_job.program.c_str(), X_OK) != 0)
        return errno;
    return 0;
}

void ConverterProcessRun::OnFinished(int exitCode, QProcess::ExitStatus status)
{
    m_killTimer.stop();
    OnOutput();
    if (m_bCancelled)
    {
        End({ConversionOutcome::Cancelled, {}});
        return;
    }
    // The converter takes a write that failed for a finished one (it ends with 0 over a full disk),
    // so a file that may have been cut short is never taken: our own reason, one line.
    if (const int cut = platform::WhyWrittenFileMayBeCut(m_pOutput->Path()); cut != 0)
    {
        End({ConversionOutcome::Failed,
             platform::WithReason("The converter could not write the whole file", cut) + ".", cut});
        return;
    }
    // Of the converter's own output only its last error line is told, never its progress display.
    const std::string errorLine = ErrorLine();
    if (status != QProcess::NormalExit || exitCode != 0)
    {
        std::string text = status != QProcess::NormalExit
                               ? std::string("The converter stopped abnormally.")
                               : "The converter ended with exit code " + std::to_string(exitCode) + ".";
        if (!errorLine.empty())
            text += "\n" + errorLine;
        End({ConversionOutcome::Failed, text});
        return;
    }
    if (!m_job.outputUsable(m_pOutput->Path()))
    {
        std::string text = m_job.unusableText;
        if (!errorLine.empty())
            text += "\n" + errorLine;
        End({ConversionOutcome::Failed, text});
        return;
    }
    std::error_code error;
    if (!m_pOutput->Commit(error))
    {
        End({ConversionOutcome::Failed, platform::WithReason("Cannot write " + m_job.target, error.value()),
             error.value()});
        return;
    }
    End({ConversionOutcome::Converted, {}});
}

std::string ConverterProcessRun::ErrorLine() const
{
    std::string line = m_errors.ErrorLine();
    if (line.empty())
        line = m_messages.ErrorLine();
    // The converter names the temporary it was given; the user knows the file by its own name.
    if (m_pOutput)
        for (std::size_t at = line.find(m_pOutput->Path()); at != std::string::npos;
             at = line.find(m_pOutput->Path(), at + m_job.target.size()))
            line.replace(at, m_pOutput->Path().size(), m_job.target);
    return line;
}

void ConverterProcessRun::End(ConversionResult result)
{
    if (IsEnded())
        return;
    m_outputWatch.stop();
    SettleGrowing(m_pGrowing.get(), result);
    // The output of a run that did not convert goes now, not when the run object goes.
    m_pOutput.reset();
    Finish(std::move(result));
}

} // namespace tesmira::conversion
