#pragma once
// Shared pieces of the main window's tests: the application object, WAV fixtures written byte by
// byte, a scripted file chooser, fakes for the engine, the mixer levels and the view, a helper
// that answers a modal dialog once it is up, and what the end-to-end runs of the transport need to
// drive the window (waiting on its events, counting its blocks, clicking its buttons).

#include "transport/CTransport.h"
#include "ui/CRecUtilDlg.h"
#include "ui/IFileChooser.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::test
{

QApplication& EnsureApplication();

// A PCM WAV file with a 16-byte format chunk. `dataBytesInHeader` is what the data chunk's size field
// says; `samples` are the bytes actually present (fewer for a truncated file).
void WriteWav(const std::filesystem::path& path, std::uint16_t channels, std::uint32_t rate,
              std::uint32_t dataBytesInHeader, const std::vector<std::uint8_t>& samples);
// A mono 16-bit 16000 Hz tone of `seconds`.
std::vector<std::uint8_t> ToneBytes(double seconds, std::uint32_t rate = 16000);
// The sample data of a WAV file (the bytes after the "data" chunk header).
std::vector<std::uint8_t> WavData(const std::filesystem::path& path);
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);

class ScriptedChooser final : public ui::IFileChooser
{
public:
    std::optional<std::string> Choose(const ui::FileChoiceRequest& request, QWidget*) override
    {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::string>> answers;
    std::vector<ui::FileChoiceRequest> requests;
};

class FakeEngine final : public ui::IEngineLink
{
public:
    void SetFlags(bool agc, bool nr, bool atRecording, bool loop) override
    {
        flags = {agc, nr, atRecording, loop};
    }
    void SetTransportStateCopy(platform::TransportState state) override { stateCopies.push_back(state); }
    void StorePosition(int frames) override { positions.push_back(frames); }
    std::vector<bool> flags;
    std::vector<platform::TransportState> stateCopies;
    std::vector<int> positions;
};

class FakeMixerLevels final : public ui::IMixerLevels
{
public:
    void SetMicrophoneLevel(std::uint32_t level) override { mic.push_back(level); }
    void SetSpeakerLevel(std::uint32_t level) override { speaker.push_back(level); }
    std::optional<std::uint32_t> MicrophoneLevel() override { return micNow; }
    std::optional<std::uint32_t> SpeakerLevel() override { return speakerNow; }
    void SetLevelsChangedCallback(std::function<void()> callback) override { changed = std::move(callback); }
    std::vector<std::uint32_t> mic;
    std::vector<std::uint32_t> speaker;
    // What the devices have now (nullopt: the mixer cannot tell), and the window's news handler.
    std::optional<std::uint32_t> micNow;
    std::optional<std::uint32_t> speakerNow;
    std::function<void()> changed;
};

class FakeView final : public ui::IWaveView
{
public:
    void Reset(int samplesPerScreen) override { spans.push_back(samplesPerScreen); }
    void Update(std::int16_t*, int count, const std::string& status) override
    {
        updates.emplace_back(count, status);
    }
    std::vector<int> spans;
    std::vector<std::pair<int, std::string>> updates;
};

// Once a modal dialog other than `except` is up, runs `action` on it (polling the event loop).
void WhenModalAppears(std::function<void(QWidget*)> action, QWidget* except = nullptr);

// Once a message box is showing, modal or not (the boxes of other threads block no window), runs
// `action` on it (polling the event loop).
void WhenBoxAppears(std::function<void(QMessageBox*)> action);

// Processes the window's events until `done` holds or `timeout` passes; returns `done()`.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));

// Clicks the window's button `id`, failing the test when it is missing or disabled (a click on a
// disabled button would silently do nothing and the test would go on from the wrong state).
void Click(ui::CRecUtilDlg& window, int id);
// Clicks Stop and lets the window run until the transport is back in Ready: a Stop ends once the
// thread has finished its work (a recording's file), which the window hears of as an event.
void ClickStop(ui::CRecUtilDlg& window);

// Counts the block-arrived events the window receives while its transport runs.
class BlockCounter final : public QObject
{
public:
    explicit BlockCounter(const transport::CTransport& transport) : m_transport(transport) {}
    int whileRunning = 0;
    int total = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override;

private:
    const transport::CTransport& m_transport;
};

} // namespace tesmira::test
