#pragma once
// One conversion that makes a file (an MP3 decoded or encoded by the converter program, a WAV decoded
// to PCM), driven by the event loop of the thread that owns it: nothing here waits. The output is
// written into a fresh temporary beside the target, which takes the target's name only when the run
// ended well. A cancelled run stops its work and changes nothing.

#include <QObject>

#include <memory>
#include <string>

namespace tesmira::audio
{
class GrowingWave;
}

namespace tesmira::conversion
{

enum class ConversionOutcome
{
    Converted,
    NotFound,   // no converter program
    NotStarted, // the program could not be started
    Failed,     // it ran, but ended with an error or wrote no usable output
    Cancelled,  // the user stopped it; nothing was changed
};

struct ConversionResult
{
    ConversionOutcome outcome = ConversionOutcome::Failed;
    // For Failed: what went wrong, with the converter's own error text when it gave one.
    std::string errorText;
    // The errno behind a failure when the system gave one (a full disk, too many open files), for
    // the owner's message; already said in errorText where that has it.
    int systemError = 0;
};

// Whether the WAV file at `path`, still being written, can start playing: its header is there and
// the first second of sound.
[[nodiscard]] bool CanStartPlaying(const std::string& path);

// Tells a player still reading `growing` (null: none) how the run that wrote it ended: whole once
// converted, abandoned otherwise.
void SettleGrowing(audio::GrowingWave* growing, const ConversionResult& result);

class ConversionRun : public QObject
{
    Q_OBJECT
public:
    explicit ConversionRun(QObject* parent = nullptr) : QObject(parent) {}

    // Starts the work, once; a run cancelled before it started stays ended. The run may end before
    // this returns (no output file could be created, the program could not be started): Ended is
    // emitted either way.
    virtual void Start() = 0;
    // Stops the work; the run ends Cancelled once it has stopped.
    virtual void Cancel() = 0;

    [[nodiscard]] bool IsEnded() const { return m_bEnded; }
    [[nodiscard]] virtual bool IsCancelling() const = 0;
    // A run whose output is a WAV file that may be played while it is still written: the file as it
    // grows (null for any other run, and before Start). It is told Whole when the run converted, and
    // Abandoned when it failed or was cancelled.
    virtual std::shared_ptr<audio::GrowingWave> Growing() const { return nullptr; }
    // Whether Playable was emitted: the output holds its header and the first second of sound.
    [[nodiscard]] bool IsPlayable() const { return m_bPlayable; }
    const ConversionResult& Result() const { return m_result; }

signals:
    // The latest progress report, as a percentage of the whole conversion.
    void Progress(int percent);
    void Ended();
    // Once, for a run with a growing output, when the output can start playing (see IsPlayable).
    void Playable();

protected:
    // Emits Playable, once, unless the run has ended.
    void MarkPlayable();
    // Records the result and emits Ended, once; later calls change nothing.
    void Finish(ConversionResult result);

private:
    bool m_bEnded = false;
    bool m_bPlayable = false;
    ConversionResult m_result;
};

} // namespace tesmira::conversion
