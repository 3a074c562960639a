// The ALSA backend for real, without sound hardware: the tests' own ALSA configuration with
// file-plugin PCMs (instant and byte-exact) and a private PulseAudio daemon's null sink (paced in
// real time) reached through the ALSA pulse plugin.

#include "platform/alsa/AlsaWaveDeviceService.h"
#include "platform/virtual/VirtualWavFile.h"

#include "AlsaTestConfig.h"
#include "PulseHarness.h"
#include "SoundTestSupport.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>

namespace tesmira::platform
{
namespace
{

using test::AlsaTestConfig;
using test::AlsaTestSettings;
using test::PulseHarness;
using test::TestSandbox;

// Drives AlsaWaveDeviceService through whole recordings and playbacks and compares the sound that
// comes out with the sound put in. Blocks of memory are lent to a device with Prepare and Queue,
// reported done through an event and the header's flag, and taken back with Unprepare before they
// are used again. The file-backed fixture compares bytes exactly; the daemon-backed one checks
// loudness, pacing, play-out and loss, since its timing is real. At the end of a test, Reset or a
// completed wait comes before Unprepare, and Unprepare before Close.
constexpr WaveDeviceFormat kSpeech{1, 16000, 16};
// In bytes: 1024 mono 16-bit samples, which last 64 ms at 16000 Hz.
constexpr std::uint32_t kBlock = 2048;
// Given both to the daemon's sink and to the ALSA configuration as its description, and then used
// to look the device up, so all three must stay the same text.
constexpr const char* kSpeakerphone = "Olvek SPEAK 410 USB";

// A ring of buffers with one header each. The headers point into the buffers, so neither vector
// may be resized once built, and the object must live until the device has given the blocks back.
struct Blocks
{
    explicit Blocks(int count, std::uint32_t size = kBlock)
        : data(count, std::vector<char>(size)), headers(count)
    {
        for (int i = 0; i < count; ++i)
        {
            headers[i].pData = data[i].data();
            headers[i].dwBufferLength = size;
        }
    }
    std::vector<std::vector<char>> data;
    std::vector<WaveBlockHeader> headers;
};

using test::FindCaptureDevice;
using test::FindPlaybackDevice;

// Plays `bytes` through `speaker` in the ring's blocks of `blockBytes`, in order, each block taken
// back from the device before it is filled again.
void PlayInBlocks(IWaveDeviceHandle& speaker, Blocks& ring, const char* data, std::size_t bytes,
                  std::size_t blockBytes = kBlock)
{
    // The caller keeps blockBytes within the size the ring was built with; the copy below does not
    // check it.
    std::size_t offset = 0;
    for (std::size_t turn = 0; offset < bytes; ++turn)
    {
        const std::size_t slot = turn % ring.headers.size();
        WaveBlockHeader& header = ring.headers[slot];
        // Unprepare refuses while the device still holds the block, which paces the loop to the
        // device. In the first round the headers were never prepared, so it must accept those too
        // or the loop would not end.
        while (!speaker.Unprepare(header))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The last block may be short: 32000 bytes go out as fifteen blocks of 2048 and one of
        // 1280.
        const std::size_t n = std::min(blockBytes, bytes - offset);
        std::copy_n(data + offset, n, ring.data[slot].data());
        // Set anew each time, or a short last block would also play what an earlier round left in
        // the buffer's tail.
        header.dwBufferLength = static_cast<std::uint32_t>(n);
        offset += n;
        // A failed ASSERT leaves this function alone, not the test, which is why callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(speaker.Prepare(header) && speaker.Queue(header));
    }
}

std::vector<char> Ramp(std::size_t bytes)
{
    std::vector<char> data(bytes);
    // i * 13 repeats every 256 bytes, and 2048 is a multiple of that, so by itself it would make
    // all blocks alike and hide a swapped one. The i / 509 term shifts the pattern: the first
    // block starts with 0, the second with 4.
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    return data;
}

// Mono 16-bit samples at a fixed 16000 Hz, matching kSpeech. The amplitude must stay within 32767
// to fit a sample.
std::vector<char> Tone(double seconds, double frequency, int amplitude)
{
    const std::size_t frames = static_cast<std::size_t>(seconds * 16000);
    std::vector<char> data(frames * 2);
    for (std::size_t n = 0; n < frames; ++n)
    {
        const auto s =
            static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * frequency * n / 16000.0));
        // Low byte first, the layout that Rms reads back.
        data[2 * n] = static_cast<char>(s & 0xFF);
        data[2 * n + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
    return data;
}

// Root mean square of the 16-bit samples of a block.
double Rms(const char* bytes, std::size_t count)
{
    double sum = 0;
    const std::size_t samples = count / 2;
    for (std::size_t i = 0; i < samples; ++i)
    {
        // The bytes go through unsigned char because a plain char may be negative and would fill
        // the upper bits: FF 00 must read as 255, not -1.
        const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        sum += static_cast<double>(s) * s;
    }
    // An empty block, or a single byte, counts as silence instead of dividing by zero.
    return samples ? std::sqrt(sum / samples) : 0.0;
}

// An auto-reset event may stand for several finished blocks or for a different one, so the
// header's own flag decides and the event merely ends the sleep. The limit applies to each wait,
// not to the total, and after a time-out the flag is read a last time.
bool WaitDone(AutoResetEvent& event, const WaveBlockHeader& header, int ms = 3000)
{
    while (!header.IsDone())
        if (!event.Wait(ms))
            return header.IsDone();
    return true;
}

class AlsaFileDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The paths go into the settings before the configuration is built from them. Tests write
        // the capture file themselves before opening the device.
        m_settings.captureFile = m_sandbox.Root() / "mic.raw";
        m_settings.playbackFile = m_sandbox.Root() / "speaker.raw";
        m_config = std::make_unique<AlsaTestConfig>(m_sandbox, m_settings);
    }

    // Declared first and so destroyed last: the configuration is gone before the sandbox it was
    // built in.
    TestSandbox m_sandbox;
    AlsaTestSettings m_settings;
    std::unique_ptr<AlsaTestConfig> m_config;
};

TEST_F(AlsaFileDevices, UserDefinedPcmsAreListedByTheirHintInTheirDirection)
{
    AlsaWaveDeviceService service;
    const int mic = FindCaptureDevice(service, test::kFileMicName);
    const int speaker = FindPlaybackDevice(service, test::kFileSpeakerName);
    ASSERT_GE(mic, 0);
    ASSERT_GE(speaker, 0);
    EXPECT_EQ(FindPlaybackDevice(service, test::kFileMicName), -1) << "an input PCM is no playback device";
    EXPECT_EQ(FindCaptureDevice(service, test::kFileSpeakerName), -1);
    EXPECT_EQ(service.CardOfCaptureDevice(mic), -1) << "a user-defined PCM is on no card";
    EXPECT_EQ(service.CardOfPlaybackDevice(speaker), -1);
    EXPECT_EQ(service.PcmNameOfCaptureDevice(mic), "tesmira_file_mic");
    // The count is one past the last valid id; such an id yields -1 or an empty name.
    EXPECT_EQ(service.CardOfCaptureDevice(service.CaptureDeviceCount()), -1);
    EXPECT_EQ(service.CaptureDeviceName(service.CaptureDeviceCount()), "");
}

TEST_F(AlsaFileDevices, CaptureDeliversTheInfileByteForByteInBlockOrder)
{
    // 10840 bytes, which fill five blocks and 600 bytes of the sixth, so the end of the file falls
    // inside a block.
    const std::vector<char> speech = Ramp(5 * kBlock + 600);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the device is opened.
    std::ofstream(m_settings.captureFile, std::ios::binary)
        .write(speech.data(), static_cast<std::streamsize>(speech.size()));

    AlsaWaveDeviceService service;
    const int mic = FindCaptureDevice(service, test::kFileMicName);
    ASSERT_GE(mic, 0);
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(mic, kSpeech, event);
    ASSERT_NE(device, nullptr);
    Blocks blocks(6);
    for (auto& header : blocks.headers)
        ASSERT_TRUE(device->Prepare(header) && device->Queue(header));
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(WaitDone(event, blocks.headers[5]));

    std::vector<char> captured;
    for (int i = 0; i < 6; ++i)
    {
        // The sixth block must report its full size as well, although the file supplies just 600
        // bytes of it.
        EXPECT_EQ(blocks.headers[i].dwBytesRecorded.load(), kBlock) << i;
        captured.insert(captured.end(), blocks.data[i].begin(), blocks.data[i].end());
    }
    // Cuts 12288 captured bytes down to the 10840 written; what follows the end of the file is not
    // compared.
    captured.resize(speech.size());
    EXPECT_EQ(captured, speech);

    EXPECT_TRUE(device->Stop());
    // Comes before the Unprepare calls, which fail for a block the device still holds.
    EXPECT_TRUE(device->Reset());
    for (auto& header : blocks.headers)
        EXPECT_TRUE(device->Unprepare(header));
    EXPECT_TRUE(device->Close());
}

// Every sample format the device takes is handed on as it is: the plug layer passes it through to a
// file PCM, which keeps any format.
class AlsaFilePlayback : public AlsaFileDevices, public ::testing::WithParamInterface<WaveDeviceFormat>
{
};

TEST_P(AlsaFilePlayback, WritesEveryBlockByteForByteInOrder)
{
    const WaveDeviceFormat format = GetParam();
    AlsaWaveDeviceService service;
    const int speaker = FindPlaybackDevice(service, test::kFileSpeakerName);
    ASSERT_GE(speaker, 0);
    AutoResetEvent event;
    auto device = service.OpenPlaybackDevice(speaker, format, event);
    ASSERT_NE(device, nullptr);

    // Blocks of whole frames, the last one short.
    const std::uint32_t blockBytes = kBlock - kBlock % format.FrameBytes();
    // Nine full blocks and a tenth of 128 frames, so the ring of four is used more than twice.
    // With 6-byte frames a block is 2046 bytes, as 2048 would split a frame.
    const std::vector<char> sound = Ramp(9 * blockBytes + 128 * format.FrameBytes());
    Blocks blocks(4);
    ASSERT_NO_FATAL_FAILURE(PlayInBlocks(*device, blocks, sound.data(), sound.size(), blockBytes));
    for (auto& header : blocks.headers)
        ASSERT_TRUE(WaitDone(event, header));
    for (auto& header : blocks.headers)
        ASSERT_TRUE(device->Unprepare(header));
    // No Reset comes before this, since it would drop sound still waiting in the device.
    ASSERT_TRUE(device->Close()) << "plays out what it was given";
    // The handle goes before the file is read, so nothing more can be written to it.
    device.reset();

    std::ifstream in(m_settings.playbackFile, std::ios::binary);
    const std::vector<char> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing the whole file also catches repeated or surplus bytes, not just lost ones.
    EXPECT_EQ(played, sound);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlsaFilePlayback,
                         ::testing::Values(kSpeech, WaveDeviceFormat{3, 16000, 16},
                                           WaveDeviceFormat{1, 16000, 24}, WaveDeviceFormat{2, 44100, 32},
                                           WaveDeviceFormat{2, 48000, 32, true}),
                         [](const auto& info)
                         {
                             const WaveDeviceFormat& f = info.param;
                             // Gives names such as "1ch16000Hz16Bit" and "2ch48000Hz32Float"; the
                             // ending keeps float and integer samples of one size apart.
                             return std::to_string(f.channels) + "ch" + std::to_string(f.samplesPerSec) +
                                    "Hz" + std::to_string(f.bitsPerSample) +
                                    (f.floatSamples ? "Float" : "Bit");
                         });

TEST_F(AlsaFileDevices, UnknownIdsAndUnsupportedFormatsDoNotOpen)
{
    AlsaWaveDeviceService service;
    AutoResetEvent event;
    EXPECT_EQ(service.OpenCaptureDevice(-1, kSpeech, event), nullptr);
    EXPECT_EQ(service.OpenCaptureDevice(service.CaptureDeviceCount(), kSpeech, event), nullptr);
    const int speaker = FindPlaybackDevice(service, test::kFileSpeakerName);
    // Each format breaks one thing: a 12-bit sample, a float of 16 bits, no channel, and nine
    // channels.
    for (const WaveDeviceFormat& format :
         {WaveDeviceFormat{1, 16000, 12}, WaveDeviceFormat{1, 16000, 16, true},
          WaveDeviceFormat{0, 16000, 16}, WaveDeviceFormat{9, 16000, 16}})
        EXPECT_EQ(service.OpenPlaybackDevice(speaker, format, event), nullptr)
            << format.channels << " ch " << format.bitsPerSample << (format.floatSamples ? " float" : " bit");
}

class AlsaPulseDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once and the test body is not run, but TearDown still is.
        const std::string missing = PulseHarness::MissingTools();
        if (!missing.empty())
            GTEST_SKIP() << "not installed: " << missing;
        m_pulse = std::make_unique<PulseHarness>(m_sandbox.Root() / "pulse");
        std::string error;
        // The daemon has to be running before its address and sink name are put into the ALSA
        // settings below.
        ASSERT_TRUE(m_pulse->Start("tesmira_speakerphone", kSpeakerphone, 16000, error)) << error;
        AlsaTestSettings settings;
        settings.captureFile = m_sandbox.Root() / "unused.raw";
        settings.playbackFile = m_sandbox.Root() / "unused-out.raw";
        settings.pulseServer = m_pulse->ServerAddress();
        settings.pulseSink = m_pulse->SinkName();
        settings.pulseDescription = kSpeakerphone;
        m_config = std::make_unique<AlsaTestConfig>(m_sandbox, settings);
    }

    void TearDown() override
    {
        // Null when SetUp skipped for want of a tool.
        if (m_pulse)
            m_pulse->Stop();
    }

    std::string WriteToneWav(const std::string& file, double seconds)
    {
        const std::string path = (m_sandbox.Root() / file).string();
        VirtualWavWriter writer;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(writer.Create(path, kSpeech));
        const std::vector<char> tone = Tone(seconds, 800, 12000);
        EXPECT_TRUE(writer.Append(tone.data(), tone.size()));
        // The file is finished before its path is handed on, as a separate process will read it.
        writer.Close();
        return path;
    }

    TestSandbox m_sandbox;
    std::unique_ptr<PulseHarness> m_pulse;
    std::unique_ptr<AlsaTestConfig> m_config;
};

TEST_F(AlsaPulseDevices, TheNullSinkIsListedInBothDirectionsUnderTheSpeakerphoneName)
{
    AlsaWaveDeviceService service;
    EXPECT_GE(FindCaptureDevice(service, kSpeakerphone), 0);
    EXPECT_GE(FindPlaybackDevice(service, kSpeakerphone), 0);
    EXPECT_TRUE(m_pulse->RunTool({"pactl", "list", "short", "sinks"}));
}

TEST_F(AlsaPulseDevices, CaptureOfTheMonitorIsPacedAndHearsWhatPaplayPlays)
{
    AlsaWaveDeviceService service;
    const int mic = FindCaptureDevice(service, kSpeakerphone);
    ASSERT_GE(mic, 0);
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(mic, kSpeech, event);
    ASSERT_NE(device, nullptr) << "the pulse plugin could not reach the test daemon";

    // Two seconds of tone, longer than the roughly 1.5 s recorded below, so a late start still
    // leaves enough to hear.
    const pid_t player = m_pulse->StartPlaying(WriteToneWav("tone.wav", 2.0));
    ASSERT_GT(player, 0);
    Blocks blocks(6);
    for (auto& header : blocks.headers)
        ASSERT_TRUE(device->Prepare(header) && device->Queue(header));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->Start());

    // 24 blocks of 64 ms: about 1.5 s of sound, taken around the ring as the capture thread does.
    constexpr int kBlocksWanted = 24;
    double loudest = 0;
    int index = 0;
    for (int taken = 0; taken < kBlocksWanted; ++taken)
    {
        WaveBlockHeader& header = blocks.headers[index];
        ASSERT_TRUE(WaitDone(event, header)) << "block " << taken;
        ASSERT_EQ(header.dwBytesRecorded.load(), kBlock);
        // The maximum is kept because blocks from before the tone may be silent. It is measured
        // before the block is queued again and its buffer belongs to the device.
        loudest = std::max(loudest, Rms(blocks.data[index].data(), kBlock));
        ASSERT_TRUE(device->Unprepare(header));
        ASSERT_TRUE(device->Prepare(header) && device->Queue(header));
        index = (index + 1) % 6;
    }
    // The bound checked next is 24 * 64 / 2 = 768 ms, half of the 1536 ms the blocks last.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Real-time pacing: 24 blocks of sound cannot arrive much faster than they last (the server may
    // hand over what it buffered before the start, hence the margin; there is no upper bound).
    EXPECT_GE(elapsed, std::chrono::milliseconds(kBlocksWanted * 64 / 2));
    // About 2970. A full tone of amplitude 12000 has an RMS near 8485, so this leaves room for a
    // lower volume and a partly filled block, yet is far above silence.
    EXPECT_GT(loudest, 12000 * 0.7 / std::sqrt(2.0) * 0.5)
        << "the tone played into the sink is heard on its monitor";

    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(device->Reset());
    for (auto& header : blocks.headers)
        EXPECT_TRUE(device->Unprepare(header));
    EXPECT_TRUE(device->Close());
    PulseHarness::WaitFor(player);
}

TEST_F(AlsaPulseDevices, PlaybackIntoTheSinkIsHeardOnItsMonitor)
{
    AlsaWaveDeviceService service;
    AutoResetEvent micEvent;
    AutoResetEvent speakerEvent;
    auto mic = service.OpenCaptureDevice(FindCaptureDevice(service, kSpeakerphone), kSpeech, micEvent);
    auto speaker =
        service.OpenPlaybackDevice(FindPlaybackDevice(service, kSpeakerphone), kSpeech, speakerEvent);
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(speaker, nullptr);

    // Twenty blocks last 1.28 s, more than the one second of tone, so they are queued once and
    // need not go round.
    Blocks micBlocks(20);
    for (auto& header : micBlocks.headers)
        ASSERT_TRUE(mic->Prepare(header) && mic->Queue(header));
    ASSERT_TRUE(mic->Start());

    const std::vector<char> tone = Tone(1.0, 600, 12000);
    Blocks speakerBlocks(4);
    ASSERT_NO_FATAL_FAILURE(PlayInBlocks(*speaker, speakerBlocks, tone.data(), tone.size()));
    // PlayInBlocks returns once the last block is queued, not once it is heard; waiting for the
    // last recorded block covers the rest.
    ASSERT_TRUE(WaitDone(micEvent, micBlocks.headers.back(), 5000));
    double loudest = 0;
    for (int i = 0; i < 20; ++i)
        loudest = std::max(loudest, Rms(micBlocks.data[i].data(), kBlock));
    EXPECT_GT(loudest, 12000 * 0.7 / std::sqrt(2.0) * 0.5);

    // Brings back blocks still queued, so that the Unprepare calls below can succeed.
    speaker->Reset();
    for (auto& header : speakerBlocks.headers)
        EXPECT_TRUE(speaker->Unprepare(header));
    EXPECT_TRUE(speaker->Close());
    mic->Reset();
    for (auto& header : micBlocks.headers)
        EXPECT_TRUE(mic->Unprepare(header));
    EXPECT_TRUE(mic->Close());
}

// A playback that reached its end is heard to its last sample: the device's own buffer plays out
// before the reset that Stop brings, which would otherwise drop its last few tens of milliseconds.
TEST_F(AlsaPulseDevices, AFinishedPlaybackIsHeardToItsLastSampleBeforeTheReset)
{
    AlsaWaveDeviceService service;
    AutoResetEvent micEvent;
    AutoResetEvent speakerEvent;
    auto mic = service.OpenCaptureDevice(FindCaptureDevice(service, kSpeakerphone), kSpeech, micEvent);
    auto speaker =
        service.OpenPlaybackDevice(FindPlaybackDevice(service, kSpeakerphone), kSpeech, speakerEvent);
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(speaker, nullptr);

    // The monitor is recorded throughout, block after block, on a thread of its own.
    std::atomic<bool> recording{true};
    // Touched by the listener thread alone until it is joined; meanwhile the test reads just the
    // atomic count.
    std::vector<char> heard;
    std::atomic<std::size_t> heardBytes{0}; // what `heard` holds, for the waits below
    std::thread listener(
        [&]
        {
            // Lives inside the thread, which takes every block back before the ring goes out of
            // scope.
            Blocks ring(8);
            for (auto& header : ring.headers)
                mic->Prepare(header), mic->Queue(header);
            mic->Start();
            for (std::size_t next = 0; recording;)
            {
                WaveBlockHeader& header = ring.headers[next];
                // The flag is tested before waiting, so blocks that finished together are all
                // collected after a single wake-up.
                if (!header.IsDone())
                {
                    (void)micEvent.Wait(50); // woken by the block or the time-out alike
                    continue;
                }
                // Copied out before the block is queued again, when the device may overwrite it.
                heard.insert(heard.end(), header.pData, header.pData + header.dwBytesRecorded.load());
                heardBytes = heard.size();
                mic->Unprepare(header);
                mic->Prepare(header);
                mic->Queue(header);
                next = (next + 1) % ring.headers.size();
            }
            mic->Stop();
            mic->Reset();
            for (auto& header : ring.headers)
                mic->Unprepare(header);
        });
    // The monitor's sound flows (it is recorded before the playback starts), however slow the start.
    const auto heardBy = [&](std::size_t bytes)
    {
        // The time limit turns a silent monitor into a failed check instead of an endless wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (heardBytes.load() < bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return heardBytes.load() >= bytes;
    };
    // A single recorded byte shows that the monitor is running, so the start of the pattern cannot
    // be missed.
    EXPECT_TRUE(heardBy(1));

    // Noise that never repeats, 0.7 s: finding all of it proves nothing was cut.
    const std::vector<std::int16_t> pattern = test::NoisePattern(11200, 5);
    // The pattern's 22400 bytes make ten full blocks and a short one of 1920, so the end also
    // tests a partly filled block.
    Blocks speakerBlocks(4);
    ASSERT_NO_FATAL_FAILURE(PlayInBlocks(*speaker, speakerBlocks,
                                         reinterpret_cast<const char*>(pattern.data()), pattern.size() * 2));
    // As the playback thread ends a file: every block taken back, then the play-out, then the reset.
    for (auto& header : speakerBlocks.headers)
        while (!speaker->Unprepare(header))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!speaker->HasPlayedOut() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Checked before the Reset: having all blocks back does not yet mean that the device's own
    // buffer has been heard.
    EXPECT_TRUE(speaker->HasPlayedOut());
    EXPECT_TRUE(speaker->Reset());
    EXPECT_TRUE(speaker->Close());

    // The monitor is heard 0.4 s past the play-out, however late its blocks come.
    EXPECT_TRUE(heardBy(heardBytes.load() + 16000 * 2 * 4 / 10));
    // The flag ends the loop and the join makes it certain that the thread has finished with the
    // microphone and with the recording, which are used next.
    recording = false;
    listener.join();
    EXPECT_TRUE(mic->Close());
    // The pattern may start anywhere, as the recording began before the playback and goes on after
    // it.
    EXPECT_TRUE(test::ContainsRun(test::AsSamples(heard), pattern))
        << "heard " << heard.size() / 2 << " samples without all of the pattern";
}

TEST_F(AlsaPulseDevices, ADaemonThatGoesAwayLosesTheOpenCapture)
{
    AlsaWaveDeviceService service;
    AutoResetEvent event;
    auto device = service.OpenCaptureDevice(FindCaptureDevice(service, kSpeakerphone), kSpeech, event);
    ASSERT_NE(device, nullptr);
    Blocks blocks(6);
    for (auto& header : blocks.headers)
        ASSERT_TRUE(device->Prepare(header) && device->Queue(header));
    ASSERT_TRUE(device->Start());
    // One finished block proves that the capture was running, so the loss seen below comes from
    // stopping the daemon.
    ASSERT_TRUE(WaitDone(event, blocks.headers[0]));

    // TearDown stops the harness again, so Stop must bear being called twice.
    m_pulse->Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!device->IsLost() && std::chrono::steady_clock::now() < deadline)
        (void)event.Wait(100); // woken by the loss or the time-out alike
    EXPECT_TRUE(device->IsLost());
    // A lost device takes no more blocks, but the Reset and Unprepare below must still work so
    // that the caller gets its memory back.
    EXPECT_FALSE(device->Queue(blocks.headers[0]));
    EXPECT_TRUE(device->Reset());
    for (auto& header : blocks.headers)
        EXPECT_TRUE(device->Unprepare(header));
    device->Close();
}

} // namespace
} // namespace tesmira::platform
