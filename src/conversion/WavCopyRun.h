#pragma once
// A copy of a WAV recording into another WAV file (Save As), on a worker thread, as a ConversionRun:
// the owner's event loop hears the progress and the end and never waits on the disk. The copy goes
// into an exclusive temporary beside the target (platform::PendingFile) and is on the disk
// (fdatasync) before it takes the target's name: a file being replaced stays as it was through any
// failure (a full disk, a vanished network folder) and through Cancel.
//
// The copy is the source's format record and its data chunk, read in pieces that never grow: when
// the reader delivers less than asked, later pieces ask for that much (a source cut short is copied
// as far as it can be read).

#include "ConversionRun.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tesmira::conversion
{

class WavCopyRun final : public ConversionRun
{
    Q_OBJECT
public:
    // Which step failed, for the owner's message.
    enum class Failure
    {
        None,
        CannotOpen,   // the source is not a WAV file the reader opens
        CannotCreate, // the target cannot be made (no temporary in its folder, not a regular file)
        CannotWrite,  // a write, the sync or the rename failed
    };

    // The first piece's size; the copy reads pieces of at most this many bytes.
    static constexpr std::uint32_t kPieceBytes = 1u << 20;

    WavCopyRun(std::string source, std::string target, QObject* parent = nullptr);
    // A copy still under way is stopped and waited for; its temporary is removed.
    ~WavCopyRun() override;

    void Start() override;
    void Cancel() override;
    [[nodiscard]] bool IsCancelling() const override { return m_bCancel.load() && !IsEnded(); }
    Failure FailedStep() const { return m_failure; }

private:
    // The worker's part: the copy into the temporary; returns what failed, and the errno behind it.
    Failure Copy(const std::string& output, int& systemError);
    void OnCopied(Failure failure, const std::string& reason, int systemError, bool cancelled);

    std::string m_strSource;
    std::string m_strTarget;
    std::atomic<bool> m_bCancel{false};
    std::thread m_worker;
    Failure m_failure = Failure::None;
};

} // namespace tesmira::conversion
