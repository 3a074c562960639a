// The sound-server backend for real, against a private PulseAudio daemon and a private PipeWire with
// pipewire-pulse (tests/support/TestSoundServer): listing and naming, a recording bit-exact with
// what was played into the device, a playback heard to its last sample, unplugging and plugging in,
// a server that goes away, and levels as the server shows them.

#include "mixer/CAudioDevice.h"
#include "mixer/CMixerControls.h"
#include "platform/backends/AudioBackend.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseFarEndDevice.h"
#include "platform/pulse/PulseMixerMapping.h"
#include "platform/pulse/PulseMixerService.h"
#include "platform/pulse/PulseStreamDevice.h"
#include "platform/pulse/PulseWaveDeviceService.h"
#include "platform/virtual/VirtualWavFile.h"
#include "settings/CConfiguration.h"

#include "SoundTestSupport.h"
#include "TestSandbox.h"
#include "TestSoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace tesmira::platform
{
namespace
{

using namespace std::chrono_literals;
using test::AsSamples;
using test::TestSandbox;
using test::TestSoundServer;

constexpr WaveDeviceFormat kSpeech{1, 16000, 16};
constexpr std::uint32_t kBlock = 2048;
constexpr const char* kCardName = "Olvek SPEAK 410 USB";

// The same within `tolerance` of each sample: a server may round differently on its way to 16 bits.
bool ContainsNear(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& pattern,
                  int tolerance)
{
    return std::search(recording.begin(), recording.end(), pattern.begin(), pattern.end(),
                       [tolerance](std::int16_t a, std::int16_t b)
                       { return std::abs(a - b) <= tolerance; }) != recording.end();
}

// The engine's way with a device: a ring of blocks, each taken back when done and handed over again.
struct BlockRing
{
    explicit BlockRing(int count) : data(count, std::vector<char>(kBlock)), headers(count)
    {
        for (int i = 0; i < count; ++i)
        {
            headers[i].pData = data[i].data();
            headers[i].dwBufferLength = kBlock;
        }
    }
    // Hands every block to `device`, as a capture or playback thread does before it starts; true when
    // the device took them all.
    bool QueueAll(IWaveDeviceHandle& device)
    {
        for (WaveBlockHeader& header : headers)
            if (!device.Prepare(header) || !device.Queue(header))
                return false;
        return true;
    }
    std::vector<std::vector<char>> data;
    std::vector<WaveBlockHeader> headers;
};

// A tool of the server's (paplay, parec) started in the background, asked whether it has ended
// without waiting for it.
class BackgroundTool
{
public:
    ~BackgroundTool()
    {
        if (m_pid > 0 && !m_ended)
            TestSoundServer::EndTool(m_pid);
    }
    void Start(const TestSoundServer& server, const std::vector<std::string>& args,
               const std::filesystem::path& out)
    {
        m_pid = server.StartTool(args, out);
    }
    bool Started() const { return m_pid != -1; }
    bool Ended()
    {
        int status = 0;
        if (!m_ended && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_ended = true;
            m_succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        return m_ended;
    }
    // Waits up to 15 s for the end; true when it exited with status 0.
    bool Succeeded()
    {
        for (int i = 0; i < 1500 && !Ended(); ++i)
            std::this_thread::sleep_for(10ms);
        return m_succeeded;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    bool m_succeeded = false;
};

// Sends `signal` to every process of the server (SIGSTOP: a server that hangs; SIGCONT: it goes on).
void SignalServer(const TestSoundServer& server, int signal)
{
    for (pid_t pid : server.ServerPids())
        kill(pid, signal);
}

// The connection learns of the server's changes from its events, a moment after they happen: waits
// up to `limit` for `happened`.
bool Eventually(const std::function<bool()>& happened, std::chrono::milliseconds limit = 3s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!happened())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class PulseBackend : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        m_server = test::MakeTestSoundServer(GetParam(), m_sandbox.Root() / "server");
        ASSERT_NE(m_server, nullptr);
        const std::string missing = m_server->MissingTools();
        if (!missing.empty())
            GTEST_SKIP() << "not installed: " << missing;
        std::string error;
        ASSERT_TRUE(m_server->Start(16000, error)) << error << "\n" << m_server->Log();
        m_sandbox.SetEnv("PULSE_SERVER", m_server->ServerAddress());
        m_connection = std::make_shared<PulseConnection>();
    }

    void TearDown() override
    {
        m_connection.reset();
        if (m_server)
            m_server->Stop();
    }

    std::vector<int> AddSpeakerphone(const std::string& id, const std::string& description,
                                     const std::string& card)
    {
        std::vector<int> modules = m_server->AddSpeakerphone(id, description, card);
        EXPECT_EQ(modules.size(), 2u) << m_server->Log();
        return modules;
    }

    // The unit almost every case drives: "usb_mic" and "usb_spk", listed under the card's name.
    std::vector<int> AddUsbSpeakerphone() { return AddSpeakerphone("usb", "SPEAK 410 Mono", kCardName); }

    // The speakerphone's microphone (`capture`) or loudspeaker opened for speech through a device
    // service of the fixture's connection, as the engine holds one; `device` is null when it does not
    // open.
    struct OpenedSpeakerphone
    {
        OpenedSpeakerphone(const std::shared_ptr<PulseConnection>& connection, bool capture)
            : service(connection), device(OpenSpeakerphone(service, capture, event))
        {
        }
        PulseWaveDeviceService service;
        AutoResetEvent event;
        std::unique_ptr<IWaveDeviceHandle> device;
    };

    // Adds the "usb" unit and opens it.
    OpenedSpeakerphone OpenUsbSpeakerphone(bool capture)
    {
        AddUsbSpeakerphone();
        return OpenedSpeakerphone(m_connection, capture);
    }

    std::string WriteWav(const std::string& file, const std::vector<std::int16_t>& samples)
    {
        const std::string path = (m_sandbox.Root() / file).string();
        VirtualWavWriter writer;
        EXPECT_TRUE(writer.Create(path, kSpeech));
        EXPECT_TRUE(writer.Append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
        writer.Close();
        return path;
    }

    static int Find(const std::vector<std::string>& names, const std::string& name)
    {
        auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? -1 : static_cast<int>(found - names.begin());
    }

    static std::vector<std::string> CaptureNames(const IWaveDeviceService& service)
    {
        std::vector<std::string> names;
        for (int id = 0, n = service.CaptureDeviceCount(); id < n; ++id)
            names.push_back(service.CaptureDeviceName(id));
        return names;
    }

    static std::vector<std::string> PlaybackNames(const IWaveDeviceService& service)
    {
        std::vector<std::string> names;
        for (int id = 0, n = service.PlaybackDeviceCount(); id < n; ++id)
            names.push_back(service.PlaybackDeviceName(id));
        return names;
    }

    // The speakerphone's microphone (`capture`) or loudspeaker, found by its name and opened for speech;
    // null when it is not listed or does not open.
    static std::unique_ptr<IWaveDeviceHandle> OpenSpeakerphone(PulseWaveDeviceService& service, bool capture,
                                                               AutoResetEvent& event)
    {
        const int id = capture ? test::FindCaptureDevice(service, kCardName)
                               : test::FindPlaybackDevice(service, kCardName);
        if (id < 0)
            return nullptr;
        return capture ? service.OpenCaptureDevice(id, kSpeech, event)
                       : service.OpenPlaybackDevice(id, kSpeech, event);
    }

    // Records from `device` until `stop` says so, handing blocks back as the capture thread does.
    static std::vector<char> Record(IWaveDeviceHandle& device, AutoResetEvent& event,
                                    const std::function<bool(std::size_t bytes)>& stop)
    {
        BlockRing ring(8);
        EXPECT_TRUE(ring.QueueAll(device));
        EXPECT_TRUE(device.Start());
        std::vector<char> recorded;
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!stop(recorded.size()) && std::chrono::steady_clock::now() < deadline && !device.IsLost())
        {
            WaveBlockHeader& header = ring.headers[next];
            if (!header.IsDone())
            {
                (void)event.Wait(100); // woken or timed out alike: the loop looks again
                continue;
            }
            recorded.insert(recorded.end(), header.pData, header.pData + header.dwBytesRecorded.load());
            device.Unprepare(header);
            device.Prepare(header);
            device.Queue(header);
            next = (next + 1) % ring.headers.size();
        }
        device.Stop();
        device.Reset();
        for (WaveBlockHeader& header : ring.headers)
            device.Unprepare(header);
        return recorded;
    }

    // Plays `bytes` in `format` on the speakerphone "usb" block by block, as the playback thread
    // does, waits until it has played out, resets and closes it; returns what its monitor heard.
    std::vector<std::int16_t> PlayAndHear(const WaveDeviceFormat& format, const std::vector<char>& bytes)
    {
        PulseWaveDeviceService service(m_connection);
        const std::filesystem::path heard = m_sandbox.Root() / "heard.raw";
        std::filesystem::remove(heard); // the listener appends: nothing heard before may count
        const pid_t listener =
            m_server->StartTool({"parec", "--device=usb_spk.monitor", "--raw", "--format=s16le",
                                 "--rate=16000", "--channels=1", "--latency-msec=20"},
                                heard);
        EXPECT_GT(listener, 0);
        if (listener <= 0)
            return {};
        // The listener hears the monitor (silence until the playback) before the playback starts.
        const auto heardBytes = [&]
        {
            std::error_code ignored;
            const auto size = std::filesystem::file_size(heard, ignored);
            return ignored ? std::uintmax_t{0} : size;
        };
        EXPECT_TRUE(Eventually([&] { return heardBytes() > 0; }, 10s));

        AutoResetEvent event;
        const int id = Find(PlaybackNames(service), kCardName);
        auto device = id < 0 ? nullptr : service.OpenPlaybackDevice(id, format, event);
        EXPECT_NE(device, nullptr);
        if (device == nullptr)
        {
            TestSoundServer::EndTool(listener);
            return {};
        }
        const std::size_t blockBytes = kBlock - kBlock % format.FrameBytes();
        BlockRing ring(4);
        std::size_t offset = 0;
        std::size_t next = 0;
        while (offset < bytes.size())
        {
            WaveBlockHeader& header = ring.headers[next];
            while (header.IsInQueue())
                (void)event.Wait(100); // woken or timed out alike: the loop looks again
            device->Unprepare(header);
            header.dwBufferLength = static_cast<std::uint32_t>(std::min(blockBytes, bytes.size() - offset));
            std::memcpy(header.pData, bytes.data() + offset, header.dwBufferLength);
            offset += header.dwBufferLength;
            EXPECT_TRUE(device->Prepare(header));
            EXPECT_TRUE(device->Queue(header));
            next = (next + 1) % ring.headers.size();
        }
        // As the playback thread ends a file: every block done, then the device's own buffer heard,
        // then the reset that Stop brings. The reset must find nothing left to cut.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!device->HasPlayedOut() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(device->HasPlayedOut());
        EXPECT_TRUE(device->Reset());
        for (WaveBlockHeader& header : ring.headers)
            device->Unprepare(header);
        EXPECT_TRUE(device->Close());

        // The listener hears 0.3 s past the play-out (16 kHz, 16 bits, mono), however late it runs.
        const std::uintmax_t atPlayOut = heardBytes();
        EXPECT_TRUE(Eventually([&] { return heardBytes() >= atPlayOut + 16000 * 2 * 3 / 10; }, 10s));
        TestSoundServer::EndTool(listener);
        std::ifstream in(heard, std::ios::binary);
        const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return AsSamples(raw);
    }

    TestSandbox m_sandbox;
    std::unique_ptr<TestSoundServer> m_server;
    std::shared_ptr<PulseConnection> m_connection;
};

TEST_P(PulseBackend, DevicesAreNamedAfterTheirCardElseTheirDescriptionWithoutMonitors)
{
    AddUsbSpeakerphone();
    AddSpeakerphone("bt", "Olvek Speak 750 (headset)", "");
    AddSpeakerphone("long", "A speakerphone description far longer than names may be", "");
    AddSpeakerphone("usb2", "SPEAK 410 Mono", kCardName); // a second unit of the same product

    PulseWaveDeviceService service(m_connection);
    const std::vector<std::string> expected = {kCardName, "Olvek Speak 750 (headset)",
                                               "A speakerphone description far ", kCardName};
    // The sinks' monitors are not capture devices: only the four remapped sources are.
    EXPECT_EQ(CaptureNames(service), expected);
    EXPECT_EQ(PlaybackNames(service), expected);
    ASSERT_TRUE(service.CaptureDevice(0).has_value());
    EXPECT_EQ(service.CaptureDevice(0)->name, "usb_mic");
    EXPECT_EQ(service.CaptureDevice(3)->name, "usb2_mic");
}

TEST_P(PulseBackend, ARecordingIsBitExactWithWhatWasPlayedIntoTheDevice)
{
    OpenedSpeakerphone usb = OpenUsbSpeakerphone(true);
    ASSERT_NE(usb.device, nullptr);

    const std::vector<std::int16_t> pattern = test::NoisePattern(16000, 7);
    const std::string wav = WriteWav("pattern.wav", pattern);
    BackgroundTool player;
    std::size_t endedAt = 0;
    const std::vector<char> recorded = Record(
        *usb.device, usb.event,
        [&](std::size_t bytes)
        {
            // Play once the recording runs, and record on for half a second after the player has ended
            // (however long a loaded machine takes to start it).
            if (!player.Started())
                player.Start(*m_server, {"paplay", "--device=usb_spk", wav}, m_sandbox.Root() / "paplay.out");
            if (endedAt == 0 && player.Ended())
                endedAt = bytes;
            return endedAt > 0 && bytes >= endedAt + 16000u;
        });
    EXPECT_TRUE(player.Succeeded());
    EXPECT_FALSE(usb.device->IsLost());
    EXPECT_TRUE(usb.device->Close());
    EXPECT_TRUE(test::ContainsRun(AsSamples(recorded), pattern))
        << "recorded " << recorded.size() << " bytes without the whole pattern in them\n"
        << m_server->Log();
}

TEST_P(PulseBackend, APlaybackIsHeardToItsLastSampleAndResetAfterwardsCutsNothing)
{
    AddUsbSpeakerphone();
    // 0.75 s: not a whole number of blocks, so the last block is a short one.
    const std::vector<std::int16_t> pattern = test::NoisePattern(12000, 11);
    std::vector<char> bytes(pattern.size() * 2);
    std::memcpy(bytes.data(), pattern.data(), bytes.size());
    EXPECT_TRUE(test::ContainsRun(PlayAndHear(kSpeech, bytes), pattern))
        << "not all of the pattern was heard";
}

// The server takes 24- and 32-bit integers and 32-bit floats and converts them for its device: the
// 16-bit monitor hears the same samples, give or take the server's rounding.
TEST_P(PulseBackend, WideSamplesArePlayedAsTheValuesTheyHold)
{
    AddUsbSpeakerphone();
    const std::vector<std::int16_t> pattern = test::NoisePattern(8000, 13);
    for (const WaveDeviceFormat& format : {WaveDeviceFormat{1, 16000, 24}, WaveDeviceFormat{1, 16000, 32},
                                           WaveDeviceFormat{1, 16000, 32, true}})
    {
        std::vector<char> bytes;
        for (std::int16_t sample : pattern)
        {
            if (format.floatSamples)
            {
                const float value = static_cast<float>(sample) / 32768.0f;
                bytes.insert(bytes.end(), reinterpret_cast<const char*>(&value),
                             reinterpret_cast<const char*>(&value) + 4);
                continue;
            }
            bytes.insert(bytes.end(), format.bitsPerSample / 8u - 2u, 0);
            bytes.push_back(static_cast<char>(sample & 0xFF));
            bytes.push_back(static_cast<char>((sample >> 8) & 0xFF));
        }
        EXPECT_TRUE(ContainsNear(PlayAndHear(format, bytes), pattern, 1))
            << format.bitsPerSample << (format.floatSamples ? "-bit float" : "-bit")
            << " not heard as played";
    }
}

TEST_P(PulseBackend, StopFlushesWhatTheServerStillHolds)
{
    OpenedSpeakerphone usb = OpenUsbSpeakerphone(false);
    ASSERT_NE(usb.device, nullptr);
    BlockRing ring(4);
    ASSERT_TRUE(ring.QueueAll(*usb.device));
    // Time for the server to take some of the sound; a server slower to take it only leaves Reset
    // less to flush, and the bound below holds all the more.
    std::this_thread::sleep_for(100ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(usb.device->Reset());
    for (WaveBlockHeader& header : ring.headers)
        EXPECT_TRUE(usb.device->Unprepare(header));
    EXPECT_TRUE(usb.device->Close());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 150ms) << "Stop waited for the sound to play out";
}

TEST_P(PulseBackend, AUnitPulledOutDuringARecordingIsLostAtOnceWithWhatItGaveKept)
{
    const std::vector<int> modules = AddUsbSpeakerphone();
    ASSERT_EQ(modules.size(), 2u);
    OpenedSpeakerphone usb(m_connection, true);
    ASSERT_NE(usb.device, nullptr);

    bool pulled = false;
    std::chrono::steady_clock::time_point pulledAt;
    const std::vector<char> recorded = Record(*usb.device, usb.event,
                                              [&](std::size_t bytes)
                                              {
                                                  if (!pulled && bytes >= 16000u)
                                                  {
                                                      pulled = true;
                                                      pulledAt = std::chrono::steady_clock::now();
                                                      m_server->UnloadModule(modules[1]);
                                                      m_server->UnloadModule(modules[0]);
                                                  }
                                                  return false;
                                              });
    EXPECT_TRUE(usb.device->IsLost());
    EXPECT_EQ(usb.device->Loss(), DeviceLoss::Removed);
    EXPECT_LT(std::chrono::steady_clock::now() - pulledAt, 2s);
    EXPECT_GE(recorded.size(), 16000u);
    EXPECT_TRUE(usb.device->Close());
    EXPECT_EQ(Find(CaptureNames(usb.service), kCardName), -1);
}

// A stream the server cannot set up is no device, and the reason on the diagnostics channel says
// why: the source or sink the server does not have, by its name (of the far end's two, the one
// missing), or a format the server takes from nobody. None of it takes the server to be hanging:
// the unit opens after them.
TEST_P(PulseBackend, AStreamTheServerCannotSetUpIsNoDeviceAndItsReasonNamesWhatIsMissing)
{
    AddUsbSpeakerphone();
    std::string error;
    ASSERT_TRUE(m_connection->Connect(error)) << error;
    WaveDeviceFormat tooFast = kSpeech;
    tooFast.samplesPerSec = 10000000;
    const auto single =
        [&](const std::string& device, BlockQueueDevice::Direction direction, const WaveDeviceFormat& format)
    {
        return [&, device, direction, format](AutoResetEvent& event, std::string& why)
        { return PulseStreamDevice::Open(m_connection, device, direction, format, event, why) != nullptr; };
    };
    const auto farEnd =
        [&](const std::string& microphone, const std::string& monitor, const WaveDeviceFormat& format)
    {
        return [&, microphone, monitor, format](AutoResetEvent& event, std::string& why)
        {
            const PulseFarEndDevice::Sources sources{microphone, "usb_spk", 0, monitor};
            return PulseFarEndDevice::Open(m_connection, sources, format, event, why) != nullptr;
        };
    };
    using Direction = BlockQueueDevice::Direction;
    struct Case
    {
        const char* what;
        std::function<bool(AutoResetEvent&, std::string&)> open;
        std::string reason;
    };
    const Case cases[] = {
        {"microphone", single("no_such_mic", Direction::Capture, kSpeech), "no_such_mic: No such entity"},
        {"loudspeaker", single("no_such_spk", Direction::Playback, kSpeech), "no_such_spk: No such entity"},
        {"format", single("usb_mic", Direction::Capture, tooFast), "format refused by the sound server"},
        {"far end's microphone", farEnd("no_such_mic", "usb_spk.monitor", kSpeech),
         "no_such_mic: No such entity"},
        {"far end's monitor", farEnd("usb_mic", "no_such_spk.monitor", kSpeech),
         "no_such_spk.monitor: No such entity"},
        {"far end's format", farEnd("usb_mic", "usb_spk.monitor", tooFast),
         "format refused by the sound server"},
    };
    for (const Case& c : cases)
    {
        AutoResetEvent event;
        std::string why;
        EXPECT_FALSE(c.open(event, why)) << c.what;
        EXPECT_EQ(why, c.reason) << c.what;
    }
    EXPECT_FALSE(m_connection->IsUnanswered());
    AutoResetEvent event;
    EXPECT_TRUE(single("usb_mic", Direction::Capture, kSpeech)(event, error)) << error;
    EXPECT_TRUE(farEnd("usb_mic", "usb_spk.monitor", kSpeech)(event, error)) << error;
}

TEST_P(PulseBackend, AUnitPluggedInAfterStartIsFoundByTheNextDeviceSearch)
{
    PulseWaveDeviceService service(m_connection);
    PulseMixerService mixers(service);
    mixer::CAudioDevice before(service, mixers);
    EXPECT_EQ(before.FindWaveInDevice(kCardName, true), -1);

    AddUsbSpeakerphone();
    int id = -1;
    ASSERT_TRUE(Eventually(
        [&]
        {
            mixer::CAudioDevice after(service, mixers);
            id = after.FindWaveInDevice(kCardName, true);
            return id >= 0;
        }));
    AutoResetEvent event;
    EXPECT_NE(service.OpenCaptureDevice(id, kSpeech, event), nullptr);
    mixer::CAudioDevice speaker(service, mixers);
    EXPECT_GE(speaker.FindWaveOutDevice(kCardName, true), 0);
}

// A server that goes away (a desktop update restarts it, it crashes) is looked for again in the
// background: nobody waits for it meanwhile, Record and Play are told it is not running, and once it is
// back the connection is made again by itself, with the lists, and says so to whoever shows levels.
TEST_P(PulseBackend, AServerThatGoesAwayLosesTheDeviceAndIsFoundAgainByItself)
{
    OpenedSpeakerphone usb = OpenUsbSpeakerphone(true);
    ASSERT_NE(usb.device, nullptr);
    std::atomic<int> news{0};
    m_connection->SetLevelsChangedCallback([&] { ++news; });
    struct Unhook
    {
        PulseConnection& connection;
        ~Unhook() { connection.SetLevelsChangedCallback({}); }
    } unhook{*m_connection};
    EXPECT_FALSE(m_connection->IsGone());
    EXPECT_EQ(usb.service.Unavailable(), "");

    bool stopped = false;
    Record(*usb.device, usb.event,
           [&](std::size_t bytes)
           {
               if (!stopped && bytes >= 8000u)
               {
                   stopped = true;
                   m_server->Stop();
               }
               return false;
           });
    EXPECT_TRUE(usb.device->IsLost());
    EXPECT_EQ(usb.device->Loss(), DeviceLoss::ServerGone);
    usb.device.reset();
    EXPECT_TRUE(Eventually([&] { return m_connection->IsGone() && news.load() > 0; }))
        << "the loss was not told";
    EXPECT_EQ(usb.service.CaptureDeviceCount(), 0);
    EXPECT_FALSE(m_connection->QueryDevice(true, "usb_mic").has_value());
    EXPECT_EQ(usb.service.Unavailable().rfind("The sound server is not running (", 0), 0u)
        << usb.service.Unavailable();
    EXPECT_TRUE(usb.service.ServerGone());

    news = 0;
    std::string error;
    ASSERT_TRUE(m_server->Start(16000, error)) << error;
    AddUsbSpeakerphone();
    // Nobody asks for a device: the connection comes back by itself (its pauses grow to two seconds).
    EXPECT_TRUE(Eventually([&] { return !m_connection->IsGone() && news.load() > 0; }, 15s));
    EXPECT_TRUE(Eventually([&] { return Find(CaptureNames(usb.service), kCardName) == 0; }));
    EXPECT_EQ(usb.service.Unavailable(), "");
    EXPECT_NE(usb.service.OpenCaptureDevice(0, kSpeech, usb.event), nullptr);
}

// The raw volume of a device as pactl shows it ("Volume: mono: 40001 /  61% / -12.94 dB").
std::uint32_t ServerVolume(const TestSoundServer& server, const char* what, const std::string& name)
{
    std::string output;
    if (!server.RunTool({"pactl", what, name}, &output))
        return ~0u;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(R"(:\s*(\d+)\s*/)")))
        return ~0u;
    return static_cast<std::uint32_t>(std::stoul(match[1].str()));
}

TEST_P(PulseBackend, LevelsSetThroughTheMixerControlsAreTheDevicesOwnOnTheServer)
{
    AddUsbSpeakerphone();
    ASSERT_TRUE(m_server->RunTool({"pactl", "set-source-mute", "usb_mic", "1"}));
    ASSERT_TRUE(m_server->RunTool({"pactl", "set-sink-mute", "usb_spk", "1"}));
    PulseWaveDeviceService service(m_connection);
    PulseMixerService mixers(service);
    settings::CConfiguration config;
    config.RecordingDevice = kCardName;
    config.PlaybackDevice = kCardName;
    mixer::CMixerControls controls(service, mixers, &config, [](std::chrono::milliseconds) {});

    controls.SetRecordControl(controls.CreateRecordControls());
    controls.SetPlaybackControl(controls.CreatePlaybackControls(kCardName, platform::TransportState::Ready));
    ASSERT_NE(controls.RecordControl(), nullptr);
    ASSERT_NE(controls.PlaybackMasterControl(), nullptr);
    controls.ApplyLevels(40000, 65535);

    // The levels are sent without waiting for the server's answer; they are the devices' own soon after.
    EXPECT_TRUE(Eventually(
        [&]
        { return ServerVolume(*m_server, "get-source-volume", "usb_mic") == PulseVolumeFromLevel(40000); }))
        << ServerVolume(*m_server, "get-source-volume", "usb_mic");
    EXPECT_EQ(ServerVolume(*m_server, "get-sink-volume", "usb_spk"), 65536u); // 100 %, never above
    std::string mute;
    ASSERT_TRUE(m_server->RunTool({"pactl", "get-source-mute", "usb_mic"}, &mute));
    EXPECT_NE(mute.find("no"), std::string::npos) << "the record control is let through: " << mute;
    ASSERT_TRUE(m_server->RunTool({"pactl", "get-sink-mute", "usb_spk"}, &mute));
    EXPECT_NE(mute.find("no"), std::string::npos) << mute;

    // Read back through the model: a level set elsewhere is known once the news of it came, and the
    // news comes only once it is known (the window reads the levels when it hears the news).
    std::atomic<int> news{0};
    m_connection->SetLevelsChangedCallback([&] { ++news; });
    // The news of the levels set above has come once the connection knows them: a device's news goes
    // out as its new state is kept.
    EXPECT_TRUE(Eventually(
        [&]
        {
            const std::optional<PulseDeviceInfo> mic = m_connection->QueryDevice(true, "usb_mic");
            const std::optional<PulseDeviceInfo> spk = m_connection->QueryDevice(false, "usb_spk");
            return mic && spk && !mic->muted && !spk->muted &&
                   mic->volume == std::vector<std::uint32_t>{PulseVolumeFromLevel(40000)} &&
                   spk->volume == std::vector<std::uint32_t>{65536u};
        }))
        << "the levels set were not known";
    news = 0;
    ASSERT_TRUE(m_server->RunTool({"pactl", "set-source-volume", "usb_mic", "12345"}));
    ASSERT_TRUE(Eventually([&] { return news.load() > 0; }));
    const std::optional<PulseDeviceInfo> now = m_connection->QueryDevice(true, "usb_mic");
    m_connection->SetLevelsChangedCallback({});
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(LevelFromPulseVolume(now->volume.at(0)), 12345u);

    // A level the server does not take as it was sent (two channels for a mono sink: PulseAudio
    // refuses it, PipeWire maps it onto the one channel) leaves the sink's own level known once the
    // server has answered, not the one sent.
    EXPECT_TRUE(m_connection->SetVolume(false, "usb_spk", {1000, 2000}));
    std::optional<PulseDeviceInfo> speaker;
    EXPECT_TRUE(Eventually(
        [&]
        {
            speaker = m_connection->QueryDevice(false, "usb_spk");
            return speaker && speaker->volume == std::vector<std::uint32_t>{
                                                     ServerVolume(*m_server, "get-sink-volume", "usb_spk")};
        }))
        << "the level known has " << (speaker ? speaker->volume.size() : 0) << " channels";
}

// A server that stops for longer than a local device may (SIGSTOP of its processes, as a busy or
// swapping machine does) keeps the recording: nothing is lost on our side, and once it goes on the
// recording goes on with what the server kept.
TEST_P(PulseBackend, AServerThatStallsForSecondsKeepsTheRecordingGoing)
{
    OpenedSpeakerphone usb = OpenUsbSpeakerphone(true);
    ASSERT_NE(usb.device, nullptr);
    EXPECT_GE(usb.device->PatienceMs(), 30000);

    bool stalled = false;
    std::size_t afterStall = 0;
    const auto started = std::chrono::steady_clock::now();
    const std::vector<char> recorded =
        Record(*usb.device, usb.event,
               [&](std::size_t bytes)
               {
                   if (!stalled && bytes >= 16000u)
                   {
                       stalled = true;
                       SignalServer(*m_server, SIGSTOP);
                       std::this_thread::sleep_for(4s); // the stall's length, not a wait for anything
                       SignalServer(*m_server, SIGCONT);
                       afterStall = bytes;
                   }
                   // A second of new sound after the server went on.
                   return stalled && bytes >= afterStall + 32000u;
               });
    EXPECT_FALSE(usb.device->IsLost()) << m_server->Log();
    EXPECT_GE(recorded.size(), afterStall + 32000u) << "the recording did not go on after the stall";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_TRUE(usb.device->Close());
}

// A server that hangs never holds a list, a level read or a level set (the window's Record and its
// sliders ask these): they come from what the server last told. Only opening a stream waits for the
// server, on the audio thread, for one deadline; it marks the server as not answering, so the next
// open fails at once and the device service says why. Levels set meanwhile are applied once it goes
// on, and it is asked again then.
TEST_P(PulseBackend, AServerThatHangsHoldsNoListNorLevelAndOnlyTheFirstOpenWaitsForIt)
{
    AddUsbSpeakerphone();
    PulseWaveDeviceService service(m_connection);
    PulseMixerService mixers(service);
    ASSERT_EQ(test::FindCaptureDevice(service, kCardName), 0);
    const int speaker = test::FindPlaybackDevice(service, kCardName);
    ASSERT_GE(speaker, 0);
    const std::optional<int> speakerMixer = mixers.MixerOfPlaybackDevice(speaker);
    ASSERT_TRUE(speakerMixer.has_value());

    SignalServer(*m_server, SIGSTOP);
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(test::FindCaptureDevice(service, kCardName), 0);
        EXPECT_EQ(test::FindPlaybackDevice(service, kCardName), speaker);
        std::vector<std::uint32_t> level;
        EXPECT_EQ(mixers.GetUnsigned(*speakerMixer, kPulseVolumeControlId, level), MixerResult::NoError);
        EXPECT_EQ(mixers.SetUnsigned(*speakerMixer, kPulseVolumeControlId, {20000u + 1000u * i}),
                  MixerResult::NoError);
    }
    // Any one request asked of the server would have waited the whole deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - started, PulseConnection::kRequestTimeout / 2);
    EXPECT_TRUE(service.Unavailable().empty()) << "nothing has waited for the server yet";

    AutoResetEvent event;
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenSpeakerphone(service, true, event), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_TRUE(m_connection->IsUnanswered());
    EXPECT_NE(service.Unavailable().find("does not answer"), std::string::npos) << service.Unavailable();
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenSpeakerphone(service, false, event), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, PulseConnection::kRequestTimeout / 2);
    SignalServer(*m_server, SIGCONT);

    EXPECT_TRUE(Eventually([&] { return !m_connection->IsUnanswered(); }))
        << "the server's answer to the probe was not heard";
    EXPECT_TRUE(Eventually(
        [&] { return ServerVolume(*m_server, "get-sink-volume", "usb_spk") == PulseVolumeFromLevel(29000); }))
        << "the last level set while it hung: " << ServerVolume(*m_server, "get-sink-volume", "usb_spk");
    EXPECT_NE(OpenSpeakerphone(service, true, event), nullptr);
}

// The engine waits three seconds for its threads at Stop; the device's Stop and Reset on a hung
// server must end well within that, so the save question never copies a file still being written.
TEST_P(PulseBackend, StopAndResetOnAHungServerEndWithinOneDeadline)
{
    OpenedSpeakerphone usb = OpenUsbSpeakerphone(true);
    ASSERT_NE(usb.device, nullptr);
    BlockRing ring(6);
    ASSERT_TRUE(ring.QueueAll(*usb.device));
    ASSERT_TRUE(usb.device->Start());
    // The recording flows: the server has delivered a block.
    ASSERT_TRUE(Eventually([&] { return ring.headers[0].IsDone(); }, 10s));

    SignalServer(*m_server, SIGSTOP);
    const auto started = std::chrono::steady_clock::now();
    usb.device->Stop();
    usb.device->Reset();
    const auto took = std::chrono::steady_clock::now() - started;
    SignalServer(*m_server, SIGCONT);
    EXPECT_LT(took, 2 * PulseConnection::kRequestTimeout + 300ms);
    for (WaveBlockHeader& header : ring.headers)
    {
        EXPECT_TRUE(header.IsDone());
        EXPECT_TRUE(usb.device->Unprepare(header));
    }
    EXPECT_TRUE(usb.device->Close());
}

TEST_P(PulseBackend, AServerThatDiesDuringAPlaybackLosesTheDeviceAsTheServerGone)
{
    OpenedSpeakerphone usb = OpenUsbSpeakerphone(false);
    ASSERT_NE(usb.device, nullptr);
    // Eight seconds of sound queued: the playback is still going when the server has died, however
    // long a loaded machine takes to stop it (four blocks could play out first, and a device with
    // nothing left to play learns of the loss only with its next block).
    BlockRing ring(128);
    ASSERT_TRUE(ring.QueueAll(*usb.device));
    m_server->Stop();
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!usb.device->IsLost() && std::chrono::steady_clock::now() < deadline)
        (void)usb.event.Wait(50); // woken or timed out alike: the loop looks again
    EXPECT_TRUE(usb.device->IsLost());
    EXPECT_EQ(usb.device->Loss(), DeviceLoss::ServerGone);
    for (WaveBlockHeader& header : ring.headers)
        EXPECT_TRUE(header.IsDone()) << "a lost playback device hands its blocks back";
}

// Mixers stand for devices by the server's name: a unit plugged in between two reads of the lists
// shifts the devices' positions, but a mixer found before still drives the same device.
TEST_P(PulseBackend, AUnitPluggedInBetweenTwoListReadsLeavesEveryMixerOnItsDevice)
{
    AddUsbSpeakerphone();
    PulseWaveDeviceService service(m_connection);
    PulseMixerService mixers(service);
    const int speaker = test::FindPlaybackDevice(service, kCardName);
    ASSERT_GE(speaker, 0);
    const std::optional<int> mixer = mixers.MixerOfPlaybackDevice(speaker);
    ASSERT_TRUE(mixer.has_value());

    AddSpeakerphone("other", "Another Speakerphone", "");
    // The lists are taken again, the new unit in them once the server has told of it.
    ASSERT_TRUE(Eventually([&] { return service.CaptureDeviceCount() == 2; }));
    ASSERT_EQ(mixers.SetUnsigned(*mixer, kPulseVolumeControlId, {30000}), MixerResult::NoError);
    EXPECT_TRUE(Eventually(
        [&]
        { return ServerVolume(*m_server, "get-sink-volume", "usb_spk") == PulseVolumeFromLevel(30000); }));
    EXPECT_NE(ServerVolume(*m_server, "get-source-volume", "other_mic"), PulseVolumeFromLevel(30000));
    EXPECT_EQ(mixers.MixerOfPlaybackDevice(speaker), mixer);
}

// A mixer follows its unit from the server's events: unplugged, it answers nothing; plugged in again
// (or back after a restart of the server) under the same name, it drives the unit at once, though no
// device search has run since a list without it was read (the window reads the levels when a unit goes).
TEST_P(PulseBackend, AMixerDrivesItsUnitAgainOnceItIsBackWithoutANewDeviceSearch)
{
    std::vector<int> modules = AddUsbSpeakerphone();
    ASSERT_EQ(modules.size(), 2u);
    PulseWaveDeviceService service(m_connection);
    PulseMixerService mixers(service);
    const int speaker = test::FindPlaybackDevice(service, kCardName);
    ASSERT_GE(speaker, 0);
    const std::optional<int> mixer = mixers.MixerOfPlaybackDevice(speaker);
    ASSERT_TRUE(mixer.has_value());

    for (auto module = modules.rbegin(); module != modules.rend(); ++module)
        ASSERT_TRUE(m_server->UnloadModule(*module));
    ASSERT_TRUE(Eventually([&] { return service.PlaybackDeviceCount() == 0; }));
    std::vector<std::uint32_t> levels;
    EXPECT_NE(mixers.GetUnsigned(*mixer, kPulseVolumeControlId, levels), MixerResult::NoError);

    AddUsbSpeakerphone();
    ASSERT_TRUE(Eventually([&] { return m_connection->QueryDevice(false, "usb_spk").has_value(); }));
    EXPECT_EQ(mixers.SetUnsigned(*mixer, kPulseVolumeControlId, {30000}), MixerResult::NoError);
    EXPECT_TRUE(Eventually(
        [&] { return ServerVolume(*m_server, "get-sink-volume", "usb_spk") == PulseVolumeFromLevel(30000); }))
        << ServerVolume(*m_server, "get-sink-volume", "usb_spk");
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseBackend, ::testing::ValuesIn(test::TestSoundServerNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(PulseBackendChoice, WithoutAServerTheAutomaticChoiceIsAlsaAndSaysWhyWhileAskingForItFails)
{
    TestSandbox sandbox;
    sandbox.SetEnv("PULSE_SERVER", "unix:" + (sandbox.Root() / "nobody-here").string());
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    auto automatic = AudioBackend::Install({AudioBackendChoice::Kind::Automatic, {}}, error);
    ASSERT_NE(automatic, nullptr) << error;
    EXPECT_EQ(automatic->Kind(), AudioBackendChoice::Kind::Alsa);
    EXPECT_EQ(automatic->Description().rfind("ALSA (", 0), 0u) << automatic->Description();
    automatic.reset();

    EXPECT_EQ(AudioBackend::Install({AudioBackendChoice::Kind::Pulse, {}}, error), nullptr);
    EXPECT_NE(error.find("sound server"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
}

TEST(PulseBackendChoice, WithAServerTheAutomaticChoiceIsTheServerAndNamesIt)
{
    TestSandbox sandbox;
    auto server = test::MakeTestSoundServer("PulseAudio", sandbox.Root() / "server");
    if (!server->MissingTools().empty())
        GTEST_SKIP() << server->MissingTools();
    std::string error;
    ASSERT_TRUE(server->Start(16000, error)) << error;
    sandbox.SetEnv("PULSE_SERVER", server->ServerAddress());
    auto backend = AudioBackend::Install({AudioBackendChoice::Kind::Automatic, {}}, error);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_EQ(backend->Kind(), AudioBackendChoice::Kind::Pulse);
    EXPECT_NE(backend->PulseWaveDevices(), nullptr);
    EXPECT_EQ(backend->Description().rfind("sound server: ", 0), 0u) << backend->Description();
    backend.reset();
    server->Stop();
}

} // namespace
} // namespace tesmira::platform
