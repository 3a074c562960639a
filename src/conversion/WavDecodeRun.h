#pragma once
// One decoding of a WAV file to PCM (WavDecoder) on a worker thread, as a ConversionRun: the owner's
// event loop hears the progress and the end, and never waits on the decoding. The output goes into
// an exclusive temporary beside the target (platform::PendingFile), which takes the target's name
// only when the whole file was decoded; a failed or cancelled run leaves nothing behind.

#include "ConversionRun.h"
#include "WavDecoder.h"

#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace tesmira::platform
{
class PendingFile;
}

namespace tesmira::conversion
{

class WavDecodeRun final : public ConversionRun
{
    Q_OBJECT
public:
    // `decoder` is open on the source; `target` is the decoded WAV file to make.
    WavDecodeRun(std::unique_ptr<WavDecoder> decoder, std::string source, std::string target,
                 QObject* parent = nullptr);
    // A decoding still under way is stopped and waited for; its output is removed.
    ~WavDecodeRun() override;

    void Start() override;
    void Cancel() override;
    [[nodiscard]] bool IsCancelling() const override { return m_bCancel.load() && !IsEnded(); }
    // The decoded file plays while it is written.
    std::shared_ptr<audio::GrowingWave> Growing() const override { return m_pGrowing; }

    // How often the output is looked at until it can start playing.
    static constexpr int kFirstSoundPollMs = 20;

private:
    void OnDecoded(WavDecoder::Outcome outcome);
    void End(ConversionResult result);

    std::unique_ptr<WavDecoder> m_pDecoder;
    std::string m_strSource;
    std::string m_strTarget;
    std::unique_ptr<platform::PendingFile> m_pOutput;
    std::atomic<bool> m_bCancel{false};
    std::thread m_worker;
    std::shared_ptr<audio::GrowingWave> m_pGrowing;
    QTimer m_outputWatch;
};

} // namespace tesmira::conversion
