/*
 * Copies a WAV file on a worker thread and reports back through calls queued to the run's own
 * thread. Start launches the worker, which runs Copy into a temporary and commits it; OnCopied
 * then joins the thread and finishes the run. The two threads share the cancel flag, which is
 * atomic and is never cleared once set; the results travel by value in the queued call, so
 * m_failure is written on the run's thread alone.
 */
#include "WavCopyRun.h"

#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "audio/PcmFormat.h"
#include "platform/files/PendingFile.h"
#include "platform/files/RegularFile.h"

#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace tesmira::conversion
{

WavCopyRun::WavCopyRun(std::string source, std::string target, QObject* parent)
    : ConversionRun(parent), m_strSource(std::move(source)), m_strTarget(std::move(target))
{
}

WavCopyRun::~WavCopyRun()
{
    // The worker uses this object's members, so it has to be joined before they go; destroying a
    // joinable std::thread would also end the process.
    m_bCancel.store(true);
    if (m_worker.joinable())
        m_worker.join();
}

void WavCopyRun::Start()
{
    // A second Start is ignored while the first worker has not been joined, and so is one after
    // the end, such as after a Cancel that came before Start.
    if (IsEnded() || m_worker.joinable())
        return;
    m_worker = std::thread(
        [this]
        {
            // Everything that touches the target's folder happens here: it may be a slow disk or a
            // share, and the rename and the folder's sync wait for it like the writes do.
            Failure failure = Failure::None;
            std::string reason;
            int systemError = 0;
            bool cancelled = false;
            {
                // The inner block destroys `output` before the end is posted, so an uncommitted
                // temporary is already gone when OnCopied runs.
                platform::PendingFile output(m_strTarget);
                platform::FileType type = platform::FileType::Regular;
                // A directory or other non-regular target is refused before any data is copied,
                // not at the rename. Only a directory has a fitting errno; for the rest
                // systemError stays 0.
                if (platform::ExistsAsNonRegularFile(m_strTarget, type))
                {
                    failure = Failure::CannotCreate;
                    systemError = type == platform::FileType::Directory ? EISDIR : 0;
                }
                else if (!output.Created())
                {
                    failure = Failure::CannotCreate;
                    reason = std::strerror(output.Error());
                    systemError = output.Error();
                }
                else
                    failure = Copy(output.OpenPath(), systemError);
                // The flag is read once, and this value decides both the commit and the reported
                // outcome. A Cancel that arrives later does not turn a committed copy into a
                // cancelled one.
                cancelled = m_bCancel.load();
                std::error_code error;
                // A cancelled or failed copy is not committed: the temporary goes with `output`.
                if (failure == Failure::None && !cancelled && !output.Commit(error))
                {
                    failure = Failure::CannotWrite;
                    reason = error.message();
                    systemError = error.value();
                }
            }
            // Qt drops queued calls whose receiver is destroyed, so a run deleted before the call
            // is delivered never sees OnCopied.
            QMetaObject::invokeMethod(
                this,
                [this, failure, reason, systemError, cancelled]
                { OnCopied(failure, reason, systemError, cancelled); },
                Qt::QueuedConnection);
        });
}

// Runs on the worker thread. The source is opened first because the writer needs its format, and
// the errno is taken from whichever side failed.
WavCopyRun::Failure WavCopyRun::Copy(const std::string& output, int& systemError)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(m_strSource))
    {
        systemError = reader.OpenErrno();
        return Failure::CannotOpen;
    }
    audio::CWaveFileWriter writer;
    if (!writer.Create(output, reader.Format()))
    {
        systemError = writer.LastErrno();
        return Failure::CannotCreate;
    }
    std::vector<std::uint8_t> buffer(kPieceBytes);
    std::uint32_t piece = kPieceBytes;
    const std::uint64_t total = reader.DataSize();
    int reported = -1;
    bool writeFailed = false;
    while (reader.Position() != reader.DataSize())
    {
        // Leaving here can still return None for a partial copy; the worker's own look at
        // m_bCancel is what keeps that copy from being committed.
        if (m_bCancel.load())
            break;
        const std::uint32_t got = reader.Read(buffer.data(), piece);
        // A source that ends before its data chunk does: the copy holds what could be read.
        if (got == 0)
            break;
        if (got < piece)
            piece = got;
        if (writer.Write(buffer.data(), got) < 0)
        {
            writeFailed = true;
            break;
        }
        // Starting from -1 lets the first value through even if it is 0, and equal values are not
        // sent again. With 3 MiB of data and full pieces the owner hears 33, 66 and 100.
        const int percent = total > 0 ? static_cast<int>(reader.Position() * 100 / total) : 100;
        if (percent != reported)
        {
            reported = percent;
            QMetaObject::invokeMethod(
                this, [this, percent] { emit Progress(percent); }, Qt::QueuedConnection);
        }
    }
    reader.Close();
    // Close hands the data to the disk (fdatasync): a full disk seen only there fails the copy.
    const bool closed = writer.Close();
    if (!writeFailed && closed)
        return Failure::None;
    systemError = writer.LastErrno();
    return Failure::CannotWrite;
}

void WavCopyRun::Cancel()
{
    if (IsEnded() || m_bCancel.load())
        return;
    m_bCancel.store(true);
    // Without a worker nobody would post an end, so the run finishes here. Otherwise the worker
    // notices the flag and OnCopied finishes it.
    if (!m_worker.joinable())
        Finish({ConversionOutcome::Cancelled, {}});
}

void WavCopyRun::OnCopied(Failure failure, const std::string& reason, int systemError, bool cancelled)
{
    // Posting this call is the last thing the worker does, so the join hardly waits.
    if (m_worker.joinable())
        m_worker.join();
    // Cancelling outranks a failure: a copy that failed while being cancelled ends as Cancelled,
    // and FailedStep() stays None.
    if (cancelled)
    {
        Finish({ConversionOutcome::Cancelled, {}});
        return;
    }
    m_failure = failure;
    if (failure != Failure::None)
    {
        Finish({ConversionOutcome::Failed, reason, systemError});
        return;
    }
    Finish({ConversionOutcome::Converted, {}});
}

} // namespace tesmira::conversion
