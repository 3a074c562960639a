/*
 * Runs a WavDecoder on a worker thread and lets the output be played while it grows. Start creates
 * the temporary and the GrowingWave, then starts a timer and the worker; the timer marks the run
 * playable once the output can start playing. The worker only decodes and posts calls: committing
 * or dropping the temporary happens in OnDecoded, on the run's thread. Once decoding has been set
 * up, every ending goes through End, which stops the timer and settles the GrowingWave before
 * finishing.
 */
#include "WavDecodeRun.h"

#include "audio/GrowingWave.h"
#include "platform/files/PendingFile.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace tesmira::conversion
{

WavDecodeRun::WavDecodeRun(std::unique_ptr<WavDecoder> decoder, std::string source, std::string target,
                           QObject* parent)
    : ConversionRun(parent), m_pDecoder(std::move(decoder)), m_strSource(std::move(source)),
      m_strTarget(std::move(target))
{
    m_outputWatch.setInterval(kFirstSoundPollMs);
    connect(&m_outputWatch, &QTimer::timeout, this,
            [this]
            {
                // The output is polled by its path while the worker is still writing it. The timer
                // stops at the first success, so this handler marks the run playable once.
                if (m_pOutput && !IsEnded() && CanStartPlaying(m_pOutput->OpenPath()))
                {
                    m_outputWatch.stop();
                    MarkPlayable();
                }
            });
}

WavDecodeRun::~WavDecodeRun()
{
    // The worker uses the decoder and the cancel flag, so it is joined before the members are
    // destroyed.
    m_bCancel.store(true);
    if (m_worker.joinable())
        m_worker.join();
    // Growing() hands out shared ownership, so a player may still hold this object after the run
    // is gone.
    if (m_pGrowing)
        m_pGrowing->MarkAbandoned();
}

void WavDecodeRun::Start()
{
    if (IsEnded() || m_pOutput)
        return;
    m_pOutput = std::make_unique<platform::PendingFile>(m_strTarget);
    if (!m_pOutput->Created())
    {
        const std::size_t slash = m_strTarget.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : m_strTarget.substr(0, slash);
        // Finish is called directly, not through End: the timer is not running yet and there is no
        // GrowingWave to settle.
        Finish({ConversionOutcome::Failed,
                "Cannot create a file in " + folder + ": " + std::strerror(m_pOutput->Error())});
        m_pOutput.reset();
        return;
    }
    const std::string output = m_pOutput->OpenPath();
    // A negative frame count is taken as 0, since the cast to unsigned would make -1 an enormous
    // length.
    m_pGrowing = std::make_shared<audio::GrowingWave>(
        output, static_cast<std::uint64_t>(std::max<std::int64_t>(m_pDecoder->Frames(), 0)));
    m_outputWatch.start();
    // The path is captured by value, so the worker never touches m_pOutput, which belongs to the
    // run's thread.
    m_worker = std::thread(
        [this, output]
        {
            const WavDecoder::Outcome outcome = m_pDecoder->DecodeTo(
                output, m_bCancel,
                [this](int percent)
                {
                    QMetaObject::invokeMethod(
                        this, [this, percent] { emit Progress(percent); }, Qt::QueuedConnection);
                });
            QMetaObject::invokeMethod(
                this, [this, outcome] { OnDecoded(outcome); }, Qt::QueuedConnection);
        });
}

void WavDecodeRun::Cancel()
{
    if (IsEnded() || m_bCancel.load())
        return;
    m_bCancel.store(true);
    if (!m_worker.joinable())
        End({ConversionOutcome::Cancelled, {}});
}

void WavDecodeRun::OnDecoded(WavDecoder::Outcome outcome)
{
    // Joining first also makes it sound to read the decoder's Error() below, which the worker may
    // have written.
    if (m_worker.joinable())
        m_worker.join();
    // The flag is checked besides the outcome: a Cancel made after decoding ended but before this
    // call was delivered still discards the file.
    if (outcome == WavDecoder::Outcome::Cancelled || m_bCancel.load())
    {
        m_pOutput.reset();
        End({ConversionOutcome::Cancelled, {}});
        return;
    }
    if (outcome == WavDecoder::Outcome::Failed)
    {
        m_pOutput.reset();
        End({ConversionOutcome::Failed, "Decoding " + m_strSource + " failed: " + m_pDecoder->Error()});
        return;
    }
    std::error_code error;
    // The temporary takes the target's name only here, and the run can still fail at this step
    // although all the audio was decoded.
    if (!m_pOutput->Commit(error))
    {
        m_pOutput.reset();
        End({ConversionOutcome::Failed, "Cannot write " + m_strTarget + ": " + error.message()});
        return;
    }
    m_pOutput.reset();
    End({ConversionOutcome::Converted, {}});
}

void WavDecodeRun::End(ConversionResult result)
{
    m_outputWatch.stop();
    SettleGrowing(m_pGrowing.get(), result);
    Finish(std::move(result));
}

} // namespace tesmira::conversion
