#pragma once
// One run of the converter as a child process, driven by the event loop of the thread that owns it:
// nothing here waits. The converter writes into a fresh file beside the target, which replaces the
// target only when the run ended normally and the output passed its check. A cancelled run stops
// the converter (terminate, then kill after a grace period) and changes nothing.

#include "ConverterMessages.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace tesmira::ui
{

class PendingOutput;

enum class ConversionOutcome
{
    Converted,
    NotFound,   // no converter program
    NotStarted, // the program could not be started
    Failed,     // it ran, but exited with an error or wrote no usable output
    Cancelled,  // the user stopped it; nothing was changed
};

struct ConversionResult
{
    ConversionOutcome outcome = ConversionOutcome::Failed;
    // For Failed: what went wrong, with the converter's own error text when it gave one.
    std::string errorText;
};

class ConversionRun final : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        std::string program;
        // The arguments before the output path, which the run appends.
        QStringList arguments;
        std::string target;
        // Whether the file the converter wrote is fit to replace the target, and what to say when not.
        std::function<bool(const std::string& written)> outputUsable;
        std::string unusableText;
    };

    // How long a cancelled converter has to end on the terminate request before it is killed.
    static constexpr int kKillGraceMs = 1500;

    explicit ConversionRun(Job job, QObject* parent = nullptr);
    // A converter still running is killed and reaped; its output is removed.
    ~ConversionRun() override;

    // Starts the converter, once; a run cancelled before it started stays ended. The run may end before
    // this returns (no output file could be created, the program could not be started): Ended is
    // emitted either way.
    void Start();
    // Stops the converter; the run ends Cancelled once it is gone.
    void Cancel();

    bool IsEnded() const { return m_bEnded; }
    bool IsCancelling() const { return m_bCancelled && !m_bEnded; }
    const ConversionResult& Result() const { return m_result; }

signals:
    // The converter's latest progress report, as a percentage of the whole conversion.
    void Progress(int percent);
    void Ended();

private:
    void OnOutput();
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);
    void End(ConversionResult result);
    std::string MessagesText() const;

    Job m_job;
    std::unique_ptr<PendingOutput> m_pOutput;
    QProcess m_process;
    QTimer m_killTimer;
    ConverterMessages m_errors;
    ConverterMessages m_messages;
    int m_nLastPercent = -1;
    bool m_bCancelled = false;
    bool m_bEnded = false;
    ConversionResult m_result;
};

} // namespace tesmira::ui
