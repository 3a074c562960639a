/*
 * Runs one ALSA PCM for the block queue device it derives from. Open configures the PCM before
 * handing it to an object and starting the device thread, which then moves sound through Transfer.
 * Whatever a read, write or wait reports as an error goes to Recover, which decides between
 * carrying on and giving the device up. The start levels set in Configure shape the rest: playback
 * starts itself after one period, capture needs an explicit start, and short playback has to be
 * started by hand.
 */
#include "AlsaPcmDevice.h"

#include "platform/DebugOutput.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace tesmira::platform
{
namespace
{
// Longest single wait for the PCM. Transfer returns after it even when nothing moved, so the
// device thread regains control regularly.
constexpr int kWaitMs = 20;
// The buffer holds eight of these periods: at 16 kHz a period is 512 frames and the buffer 4096.
constexpr unsigned kPeriodMicroseconds = 32000;
constexpr unsigned kBufferMicroseconds = 256000;

std::string Describe(const char* what, int error)
{
    return std::string(what) + ": " + snd_strerror(error);
}

// 24-bit samples are packed in three bytes, as a WAV file holds them.
snd_pcm_format_t SampleFormatOf(const WaveDeviceFormat& format)
{
    // Any width other than 8, 24 or 32 is treated as 16-bit; floatSamples matters only at 32 bits.
    switch (format.bitsPerSample)
    {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return format.floatSamples ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_S16_LE;
    }
}

// Sets the PCM up for interleaved `format`; the plug layer converts to whatever the card wants.
bool Configure(snd_pcm_t* pcm, snd_pcm_stream_t stream, const WaveDeviceFormat& format, std::string& error)
{
    snd_pcm_hw_params_t* hw = nullptr;
    // Stack memory that lives until the function returns, so no exit path has to free it.
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err < 0)
        return error = Describe("no configuration", err), false;
    const snd_pcm_format_t sampleFormat = SampleFormatOf(format);
    unsigned rate = format.samplesPerSec;
    // The rate must match exactly (direction 0), but resampling is allowed, so a plug PCM can
    // still offer a rate the card lacks.
    if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm, hw, sampleFormat)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(pcm, hw, format.channels)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1)) < 0 ||
        (err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0)
        return error = Describe("format refused", err), false;
    unsigned period = kPeriodMicroseconds;
    unsigned buffer = kBufferMicroseconds;
    int dir = 0;
    // Sizes are wishes: a device that cannot meet them keeps its own.
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &period, &dir);
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, &dir);
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0)
        return error = Describe("cannot apply the format", err), false;

    // Read back after the parameters are applied, because the device may have settled on another
    // period than the one asked for.
    snd_pcm_uframes_t periodFrames = 0;
    snd_pcm_hw_params_get_period_size(hw, &periodFrames, &dir);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    // Wakes a waiting thread once a whole period can be moved, not for every few frames.
    snd_pcm_sw_params_set_avail_min(pcm, sw, periodFrames);
    // Playback sounds as soon as a period is there (a short file must not wait for a full buffer);
    // capture starts only when asked to.
    if (stream == SND_PCM_STREAM_PLAYBACK)
        snd_pcm_sw_params_set_start_threshold(pcm, sw, periodFrames);
    else
        snd_pcm_sw_params_set_start_threshold(pcm, sw, ~snd_pcm_uframes_t(0) >> 1);
    if ((err = snd_pcm_sw_params(pcm, sw)) < 0)
        return error = Describe("cannot set the start rules", err), false;
    return true;
}
} // namespace

std::unique_ptr<AlsaPcmDevice> AlsaPcmDevice::Open(const std::string& pcmName, Direction direction,
                                                   const WaveDeviceFormat& format, AutoResetEvent& completion,
                                                   std::string& error)
{
    const snd_pcm_stream_t stream =
        direction == Direction::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, pcmName.c_str(), stream, SND_PCM_NONBLOCK);
    if (err < 0)
    {
        error = Describe(pcmName.c_str(), err);
        return nullptr;
    }
    // Until the device object exists nothing else owns the PCM, so a refused format has to close
    // it here.
    if (!Configure(pcm, stream, format, error))
    {
        error = pcmName + ": " + error;
        snd_pcm_close(pcm);
        return nullptr;
    }
    auto device = std::unique_ptr<AlsaPcmDevice>(new AlsaPcmDevice(pcm, direction, format, completion));
    // Started only once the object is complete, since the thread calls its virtual methods and
    // uses the PCM.
    device->StartDeviceThread();
    return device;
}

AlsaPcmDevice::AlsaPcmDevice(snd_pcm_t* pcm, Direction direction, const WaveDeviceFormat& format,
                             AutoResetEvent& completion)
    : BlockQueueDevice(direction, format, completion), m_pcm(pcm)
{
}

AlsaPcmDevice::~AlsaPcmDevice()
{
    // The thread must have ended before the PCM is closed, and while the overrides it calls still
    // exist.
    StopDeviceThread();
    snd_pcm_close(m_pcm);
}

// Moves whole frames only and sets `moved` just for the Moved result. With 16-bit mono, 1001 bytes
// ask for 500 frames, and a full transfer reports 1000 bytes. ALSA may move fewer frames than
// asked, so `moved` comes from its answer and not from `bytes`.
BlockQueueDevice::TransferResult AlsaPcmDevice::Transfer(char* data, std::size_t bytes, std::size_t& moved)
{
    const std::size_t frameBytes = Format().FrameBytes();
    const auto frames = static_cast<snd_pcm_uframes_t>(bytes / frameBytes);
    const snd_pcm_sframes_t done = GetDirection() == Direction::Capture ? snd_pcm_readi(m_pcm, data, frames)
                                                                        : snd_pcm_writei(m_pcm, data, frames);
    if (done > 0)
    {
        moved = static_cast<std::size_t>(done) * frameBytes;
        return TransferResult::Moved;
    }
    // Nothing could be moved right now. The wait can itself fail, for example when an overrun
    // happens during it, and that error takes the same way as one from a read or write.
    if (done == 0 || done == -EAGAIN)
    {
        const int waited = snd_pcm_wait(m_pcm, kWaitMs);
        return waited < 0 ? Recover(waited) : TransferResult::Waited;
    }
    return Recover(static_cast<long>(done));
}

BlockQueueDevice::TransferResult AlsaPcmDevice::Recover(long error)
{
    // Overrun or underrun, a suspended device and an interrupted call can be mended; other errors
    // mean the device is lost.
    if (error == -EPIPE || error == -ESTRPIPE || error == -EINTR)
    {
        if (snd_pcm_recover(m_pcm, static_cast<int>(error), 1) == 0)
        {
            OutputDebugText(GetDirection() == Direction::Capture ? "ALSA capture overrun recovered\n"
                                                                 : "ALSA playback underrun recovered\n");
            // Recovery from an overrun leaves the PCM prepared but not running. Capture never
            // reaches its start threshold by itself, so it is started here; playback starts again
            // once a period has been written.
            if (GetDirection() == Direction::Capture)
                snd_pcm_start(m_pcm);
            return TransferResult::Waited;
        }
    }
    OutputDebugText(Describe("ALSA device lost", static_cast<int>(error)) + "\n");
    return TransferResult::Lost;
}

bool AlsaPcmDevice::OnStart()
{
    // A second start of a running PCM succeeds without touching it.
    if (snd_pcm_state(m_pcm) == SND_PCM_STATE_RUNNING)
        return true;
    if (snd_pcm_state(m_pcm) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(m_pcm) < 0)
        return false;
    return snd_pcm_start(m_pcm) == 0;
}

bool AlsaPcmDevice::DropAndPrepare()
{
    // Dropping discards the frames still in the buffer and leaves the PCM stopped; without the
    // prepare, no later start or transfer would work.
    snd_pcm_drop(m_pcm);
    return snd_pcm_prepare(m_pcm) == 0;
}

bool AlsaPcmDevice::OnStop()
{
    return DropAndPrepare();
}

bool AlsaPcmDevice::OnReset()
{
    return DropAndPrepare();
}

// True once nothing is left to hear. It may start the PCM itself, in which case a later call finds
// it running and watches the delay.
bool AlsaPcmDevice::OnPlayedOut()
{
    switch (snd_pcm_state(m_pcm))
    {
    case SND_PCM_STATE_PREPARED:
    {
        // Less than the start level was written (a very short file): start playing it.
        snd_pcm_uframes_t bufferFrames = 0;
        snd_pcm_uframes_t periodFrames = 0;
        // Free space as large as the buffer means nothing is waiting. With a buffer of 4096 frames
        // and 300 written, 3796 are free, so playback is started and the answer is false.
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(m_pcm);
        if (snd_pcm_get_params(m_pcm, &bufferFrames, &periodFrames) < 0 || avail < 0 ||
            static_cast<snd_pcm_uframes_t>(avail) >= bufferFrames)
            return true;
        snd_pcm_start(m_pcm);
        return false;
    }
    case SND_PCM_STATE_RUNNING:
    case SND_PCM_STATE_DRAINING:
    {
        // The delay counts the frames still to be heard; a PCM that cannot tell counts as played
        // out, so nobody waits on it forever.
        snd_pcm_sframes_t delay = 0;
        return snd_pcm_delay(m_pcm, &delay) < 0 || delay <= 0;
    }
    default:
        // An underrun after the last frame, or a device that no longer plays: nothing left to hear.
        return true;
    }
}

bool AlsaPcmDevice::OnClose(bool playOut)
{
    if (!playOut)
    {
        snd_pcm_drop(m_pcm);
        return true;
    }
    // What was written is played to the end before the device closes.
    snd_pcm_nonblock(m_pcm, 0);
    // Sound shorter than one period has not reached the start threshold, so it is started here
    // before the drain. The drain can wait for the end only because the PCM was made blocking
    // above.
    if (snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(m_pcm);
    return snd_pcm_drain(m_pcm) == 0;
}

} // namespace tesmira::platform
