#pragma once
// One run of the converter program as a child process (ConversionRun). The converter writes into a
// fresh file beside the target (platform::PendingFile), which replaces the target only when the
// program ended normally and the output passed its check. A cancelled run stops the converter
// (terminate, then kill after a grace period) and changes nothing.

#include "ConversionRun.h"
#include "ConverterMessages.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <cstdint>

#include <functional>
#include <memory>
#include <string>

namespace tesmira::platform
{
class PendingFile;
}

namespace tesmira::conversion
{

// A path as the converter is handed it: one that does not start with '/' gets "./" before it, so
// that no file name ("-V9.mp3", "--decode") is read as an option.
std::string ConverterArgumentPath(const std::string& path);

class ConverterProcessRun final : public ConversionRun
{
    Q_OBJECT
public:
    struct Job
    {
        std::string program;
        // The arguments before the output path, which the run appends (ConverterArgumentPath).
        QStringList arguments;
        std::string target;
        // Whether the file the converter wrote is fit to replace the target, and what to say when not.
        std::function<bool(const std::string& written)> outputUsable;
        std::string unusableText;
        // A WAV output that may play while it is written (Growing): the frames it is expected to
        // hold (0: not known) and its size then, from which the progress is told as it grows (the
        // converter's own progress display is not needed for it).
        bool growingOutput = false;
        std::uint64_t expectedFrames = 0;
        std::uint64_t expectedOutputBytes = 0;
    };

    // How often the output's size is looked at, before and after it became playable.
    static constexpr int kFirstSoundPollMs = 20;
    static constexpr int kProgressPollMs = 250;

    // How long a cancelled converter has to end on the terminate request before it is killed.
    static constexpr int kKillGraceMs = 1500;

    explicit ConverterProcessRun(Job job, QObject* parent = nullptr);
    // A converter still running is killed and reaped; its output is removed.
    ~ConverterProcessRun() override;

    void Start() override;
    void Cancel() override;
    [[nodiscard]] bool IsCancelling() const override { return m_bCancelled && !IsEnded(); }
    std::shared_ptr<audio::GrowingWave> Growing() const override { return m_pGrowing; }

private:
    void OnOutput();
    // Looks at the output as it grows: its progress, and whether it can start playing.
    void WatchOutput();
    void ReportPercent(int percent);
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);
    void End(ConversionResult result);
    // The converter's last error line, naming the target where it named the temporary.
    std::string ErrorLine() const;
    int WhyNotStarted() const;

    Job m_job;
    std::unique_ptr<platform::PendingFile> m_pOutput;
    QProcess m_process;
    QTimer m_killTimer;
    QTimer m_outputWatch;
    std::shared_ptr<audio::GrowingWave> m_pGrowing;
    ConverterMessages m_errors;
    ConverterMessages m_messages;
    int m_nLastPercent = -1;
    bool m_bCancelled = false;
};

} // namespace tesmira::conversion
