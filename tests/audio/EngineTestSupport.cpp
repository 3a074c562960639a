#include "EngineTestSupport.h"

#include "TestSandbox.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"

#include <thread>

namespace tesmira::audio::test
{

void EventLog::Add(EngineEvent event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
    m_changed.notify_all();
}

std::vector<EngineEvent> EventLog::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<EngineEvent> EventLog::Of(EngineEvent::Kind kind) const
{
    std::lock_guard lock(m_mutex);
    std::vector<EngineEvent> found;
    for (const EngineEvent& event : m_events)
        if (event.kind == kind)
            found.push_back(event);
    return found;
}

std::size_t EventLog::Count(EngineEvent::Kind kind) const
{
    return Of(kind).size();
}

// Counts all events of the kind since the log began or was last cleared, not just new ones: with
// three blocks logged, waiting for two returns at once. The count is redone under the lock at each
// wake-up, and false means the time ran out.
bool EventLog::WaitFor(EngineEvent::Kind kind, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [&]
                              {
                                  std::size_t n = 0;
                                  for (const EngineEvent& event : m_events)
                                      n += event.kind == kind ? 1 : 0;
                                  return n >= count;
                              });
}

void TestWindow::PostStopRequest()
{
    m_log.Add(EngineEvent(EngineEvent::Kind::StopRequest));
}

void TestWindow::PostRunEnded()
{
    if (logRunEnded)
        m_log.Add(EngineEvent(EngineEvent::Kind::RunEnded));
}

void TestWindow::PostBlockArrived(BlockArrivedNotice notice)
{
    // The hook runs on the posting thread, before the notice is moved into the log. Whoever sees
    // the block through WaitFor can therefore rely on the hook having finished.
    if (onBlock)
        onBlock(notice);
    EngineEvent event(EngineEvent::Kind::Block);
    event.block = std::move(notice);
    m_log.Add(std::move(event));
}

void EventLog::Clear()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

platform::PromptResult TestPrompt::Show(const platform::PromptRequest& request)
{
    EngineEvent event(EngineEvent::Kind::Box);
    event.box = request;
    // Logged before the wait, so a test can see the box while its thread is still held here. With
    // the order reversed, a test that waits for the box before calling Release would get stuck.
    m_log.Add(std::move(event));
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return !m_bHold; });
    // Only a Yes/No question gets the answer the test has set; any other box is answered with Ok.
    return request.buttons == platform::PromptButtons::YesNo ? m_questionAnswer : platform::PromptResult::Ok;
}

void TestPrompt::Hold()
{
    std::lock_guard lock(m_mutex);
    m_bHold = true;
}

void TestPrompt::Release()
{
    std::lock_guard lock(m_mutex);
    m_bHold = false;
    m_released.notify_all();
}

std::vector<std::int16_t> TestSignal(std::size_t samples, std::uint32_t seed)
{
    // A chirp-like sweep plus a pseudo-random component: every block differs from every other, and
    // there is enough in-band energy for the enhancement to change the samples.
    std::vector<std::int16_t> signal(samples);
    // Unsigned arithmetic wraps at 32 bits, so the same seed gives the same signal on every run.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < samples; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // The top 12 bits give 0 to 4095, so the noise lies between -2048 and 2047. The tone below
        // lies between -6000 and 5940, and their sum, -8048 to 7987, fits into 16 bits without
        // clipping.
        const int noise = static_cast<int>(state >> 20) - 2048;
        // The step through the 200-value cycle grows by one every 512 samples, from 40 to 41 and
        // so on, which raises the pitch. For i = 3 the result is 120 * 60 - 6000 = 1200.
        const int tone = static_cast<int>(((i * (i / 512 + 40)) % 200) * 60) - 6000;
        signal[i] = static_cast<std::int16_t>(tone + noise);
    }
    return signal;
}

void WriteWav(const std::filesystem::path& path, const PcmFormat& format,
              const std::vector<std::int16_t>& samples)
{
    CWaveFileWriter writer;
    // Fatal assertions end only this helper, so after a failure the calling test goes on without a
    // complete file.
    ASSERT_TRUE(writer.Create(path.string(), format)) << path;
    ASSERT_EQ(writer.Write(samples.data(), samples.size() * 2),
              static_cast<std::int64_t>(samples.size() * 2));
    ASSERT_TRUE(writer.Close());
}

// An unreadable file gives an empty result, the same as a file without samples. The buffer is
// sized from the header and then cut to what was really read.
std::vector<std::uint8_t> ReadWavData(const std::filesystem::path& path)
{
    CWaveFileReader reader;
    if (!reader.Open(path.string()))
        return {};
    std::vector<std::uint8_t> data(reader.DataSize());
    const std::uint32_t got = reader.Read(data.data(), static_cast<std::uint32_t>(data.size()));
    data.resize(got);
    return data;
}

std::vector<std::uint8_t> AsBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        // Writes the low byte first whatever the byte order of the machine, as WAV data has it: -2
        // is 0xFFFE and becomes FE FF.
        bytes[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF);
    }
    return bytes;
}

EngineFixture::EngineFixture() : m_folder(tesmira::test::MakeTempFolder("tesmira-engine"))
{
    m_config.Loaded = true;
    m_config.RecordingDevice = kDevice;
    m_config.PlaybackDevice = kDevice;
    m_config.MicrophoneFile = RecordFile().string();
    m_config.PlaybackWavFile = (m_folder / "play.wav").string();
    m_config.ApplyAlgsAtRecordingTime = 1;
    m_config.ApplyAGC = 0;
    m_config.ApplyNR = 0;
    m_config.LoopPlayback = 0;
    // The current prompt is shared beyond this fixture, so the previous one is kept and put back
    // by the destructor.
    m_pPreviousPrompt = platform::SetCurrentPrompt(&m_prompt);
}

EngineFixture::~EngineFixture()
{
    // Must come first: a thread still held in the prompt could not end, and the wait below would
    // use up its full 10 seconds.
    m_prompt.Release();
    if (m_pEngine != nullptr)
    {
        m_pEngine->Stop();
        // No thread may outlive the prompt, the window and the devices of this test.
        for (int i = 0; i < 1000 && m_pEngine->IsThreadRunning(); ++i)
            std::this_thread::sleep_for(10ms);
    }
    // The engine holds a bare pointer to the devices, so it goes before them; the prompt is
    // swapped back only after both.
    m_pEngine.reset();
    m_pDevices.reset();
    m_pOtherDevices.reset();
    platform::SetCurrentPrompt(m_pPreviousPrompt);
    std::error_code ignored;
    // The overload with an error code does not throw, which matters inside a destructor.
    std::filesystem::remove_all(m_folder, ignored);
}

void EngineFixture::UseScenario(const platform::VirtualScenario& scenario)
{
    m_pDevices = std::make_unique<platform::VirtualWaveDeviceService>(scenario);
    m_pEngine = std::make_unique<CRecUtilAudio>(&m_config, m_pDevices.get());
    m_pEngine->CopyProcessingFlags(m_config);
}

void EngineFixture::UseDevices(std::unique_ptr<platform::IWaveDeviceService> devices)
{
    m_pOtherDevices = std::move(devices);
    m_pEngine = std::make_unique<CRecUtilAudio>(&m_config, m_pOtherDevices.get());
    m_pEngine->CopyProcessingFlags(m_config);
}

bool EngineFixture::StartRecording()
{
    // Copied again because a test may have changed the settings after the engine was built. The
    // transport state must be set before Start, which acts on it.
    m_pEngine->CopyProcessingFlags(m_config);
    m_pEngine->SetTransportState(TransportState::Recording);
    return m_pEngine->Start(&m_window);
}

bool EngineFixture::StartPlayback()
{
    m_pEngine->CopyProcessingFlags(m_config);
    m_pEngine->SetTransportState(TransportState::Replaying);
    return m_pEngine->Start(&m_window);
}

bool EngineFixture::WaitForThreadEnd()
{
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (m_pEngine->IsThreadRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    return !m_pEngine->IsThreadRunning();
}

// Finds the longest run of zero 16-bit samples; start and length count samples, not bytes. For the
// samples 5, 0, 0, 7, 0 it gives start 1 and length 2. Of equally long runs the first is kept, and
// an odd last byte is ignored.
SilentRun LongestSilence(const std::vector<std::uint8_t>& data)
{
    SilentRun longest;
    SilentRun current;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    {
        if (data[i] == 0 && data[i + 1] == 0)
        {
            if (current.samples++ == 0)
                current.start = i / 2;
            if (current.samples > longest.samples)
                longest = current;
        }
        else
        {
            current.samples = 0;
        }
    }
    return longest;
}

double SecondsAway(const std::string& report)
{
    const std::size_t seconds = report.find(" seconds");
    const std::size_t number = report.rfind("for ", seconds);
    if (seconds == std::string::npos || number == std::string::npos)
        return -1.0;
    return std::stod(report.substr(number + 4, seconds - number - 4));
}

std::vector<platform::PromptRequest> EngineFixture::Boxes() const
{
    std::vector<platform::PromptRequest> boxes;
    for (const EngineEvent& event : m_log.Of(EngineEvent::Kind::Box))
        boxes.push_back(event.box);
    return boxes;
}

} // namespace tesmira::audio::test
