#pragma once
// What the engine tests share: a window stand-in that records the two thread messages, a prompt that
// records boxes in the same order log, WAV helpers, and a fixture that binds an engine to virtual
// devices inside a private folder.

#include "TestSandbox.h"
#include "audio/CRecUtilAudio.h"
#include "audio/IEngineNotify.h"
#include "platform/IPrompt.h"
#include "platform/virtual/VirtualScenario.h"
#include "platform/virtual/VirtualWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesmira::audio::test
{

using namespace std::chrono_literals;

// One thing that reached the window or the user, in the order it happened.
struct EngineEvent
{
    enum class Kind
    {
        StopRequest,
        Block,
        Box,
        RunEnded,
    };
    explicit EngineEvent(Kind what) : kind(what) {}
    Kind kind;
    BlockArrivedNotice block;    // block arrived
    platform::PromptRequest box; // message box
};

class EventLog
{
public:
    void Add(EngineEvent event);
    // Forgets everything logged so far (a test that records again).
    void Clear();
    std::vector<EngineEvent> Events() const;
    std::vector<EngineEvent> Of(EngineEvent::Kind kind) const;
    std::size_t Count(EngineEvent::Kind kind) const;
    // Waits until `count` events of that kind arrived; false after the timeout.
    bool WaitFor(EngineEvent::Kind kind, std::size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<EngineEvent> m_events;
};

// The window's side of the two messages. `onBlock` runs on the posting thread before the notice is
// logged (a test uses it to act at an exact block, as the command-line tool does).
class TestWindow final : public IEngineNotify
{
public:
    explicit TestWindow(EventLog& log) : m_log(log) {}
    void PostStopRequest() override;
    void PostBlockArrived(BlockArrivedNotice notice) override;
    void PostRunEnded() override;
    std::function<void(const BlockArrivedNotice&)> onBlock;
    // The run's end goes into the log only when a test asks (most check the log's whole sequence).
    bool logRunEnded = false;

private:
    EventLog& m_log;
};

// Records every box in the log and answers OK. While `Hold` is on, Show waits until `Release`.
class TestPrompt final : public platform::IPrompt
{
public:
    explicit TestPrompt(EventLog& log) : m_log(log) {}
    platform::PromptResult Show(const platform::PromptRequest& request) override;
    void Hold();
    void Release();
    // The answer to a Yes/No question (No unless a test says otherwise).
    void AnswerQuestions(platform::PromptResult answer)
    {
        std::lock_guard lock(m_mutex);
        m_questionAnswer = answer;
    }

private:
    EventLog& m_log;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bHold = false;
    platform::PromptResult m_questionAnswer = platform::PromptResult::No;
};

// A 16-bit test signal with no repeating pattern over a recording's length.
std::vector<std::int16_t> TestSignal(std::size_t samples, std::uint32_t seed = 1);
// Writes `samples` as a WAV file in `format` (16-bit samples, interleaved).
void WriteWav(const std::filesystem::path& path, const PcmFormat& format,
              const std::vector<std::int16_t>& samples);
// The sample data of a WAV file as bytes; empty when it cannot be opened.
std::vector<std::uint8_t> ReadWavData(const std::filesystem::path& path);
std::vector<std::uint8_t> AsBytes(const std::vector<std::int16_t>& samples);

// The longest run of zero samples in 16-bit sample bytes: where it starts and how long it is.
struct SilentRun
{
    std::size_t start = 0;
    std::size_t samples = 0;
};
SilentRun LongestSilence(const std::vector<std::uint8_t>& data);
// The seconds a report of a device that was away gives ("... for 1.23 seconds ..."); -1 when it gives none.
double SecondsAway(const std::string& report);

// Binds an engine to a virtual scenario: devices "Tesmira Speakerphone" in both directions unless
// the test builds another scenario; the recording and playback files live in a private folder.
class EngineFixture : public ::testing::Test
{
public:
    static constexpr const char* kDevice = "Tesmira Speakerphone";

protected:
    EngineFixture();
    ~EngineFixture() override;

    // Makes the devices and the engine (once per test).
    void UseScenario(const platform::VirtualScenario& scenario);
    // The same on devices of another backend, kept until the engine has gone.
    void UseDevices(std::unique_ptr<platform::IWaveDeviceService> devices);
    CRecUtilAudio& Engine() { return *m_pEngine; }
    platform::VirtualWaveDeviceService& Devices() { return *m_pDevices; }

    // Starts a recording (state 1) or a playback (state 2); returns Start's result.
    bool StartRecording();
    bool StartPlayback();
    // Waits (10 s at most) until the engine's last thread has returned; false when it has not.
    bool WaitForThreadEnd();

    std::filesystem::path Folder() const { return m_folder; }
    std::filesystem::path RecordFile() const { return m_folder / "TesmiraRecorded.wav"; }
    std::vector<platform::PromptRequest> Boxes() const;

    settings::CConfiguration m_config;
    EventLog m_log;
    TestWindow m_window{m_log};
    TestPrompt m_prompt{m_log};

private:
    std::filesystem::path m_folder;
    platform::IPrompt* m_pPreviousPrompt = nullptr;
    std::unique_ptr<platform::VirtualWaveDeviceService> m_pDevices;
    std::unique_ptr<platform::IWaveDeviceService> m_pOtherDevices;
    std::unique_ptr<CRecUtilAudio> m_pEngine;
};

} // namespace tesmira::audio::test
