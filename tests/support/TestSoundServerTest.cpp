// The private sound servers the sound-server backend is tested against, each checked for what those
// tests lean on: it is ours alone, its speakerphone looks like a USB device and carries sound
// unchanged, and it leaves no process behind.

#include "TestSoundServer.h"
#include "ChildProcess.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace tesmira::test
{
namespace
{
constexpr unsigned kRate = 16000;

// The names in the second column of `pactl list short ...`.
std::vector<std::string> ShortListNames(const TestSoundServer& server, const std::string& what)
{
    std::string output;
    EXPECT_TRUE(server.RunTool({"pactl", "list", "short", what}, &output)) << server.Log();
    std::vector<std::string> names;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string index, name;
        if (std::getline(fields, index, '\t') && std::getline(fields, name, '\t'))
            names.push_back(name);
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The block of `pactl list sinks|sources` about the device called `name`.
std::string DeviceBlock(const TestSoundServer& server, const std::string& what, const std::string& name)
{
    std::string output;
    EXPECT_TRUE(server.RunTool({"pactl", "list", what}, &output)) << server.Log();
    const std::string header = what == "sinks" ? "Sink #" : "Source #";
    for (std::size_t start = output.find(header); start != std::string::npos;)
    {
        const std::size_t next = output.find("\n" + header, start);
        const std::string block =
            output.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (block.find("\tName: " + name + "\n") != std::string::npos)
            return block;
        start = next == std::string::npos ? next : next + 1;
    }
    return {};
}

// Low-level noise from a fixed generator: every sample differs from its neighbours, so a dropped,
// repeated or scaled sample anywhere breaks the run, and it cannot be mistaken for silence.
std::vector<int16_t> TestPattern(std::size_t count)
{
    std::vector<int16_t> samples(count);
    uint32_t state = 12345;
    for (auto& sample : samples)
    {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(static_cast<int>(state >> 16) % 16001 - 8000);
    }
    return samples;
}

void WriteWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, unsigned rate)
{
    const auto le32 = [](std::ostream& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto le16 = [](std::ostream& out, uint16_t v)
    {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    le32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    le32(out, 16);
    le16(out, 1); // PCM
    le16(out, 1); // mono
    le32(out, rate);
    le32(out, rate * 2);
    le16(out, 2);
    le16(out, 16);
    out.write("data", 4);
    le32(out, bytes);
    for (const int16_t sample : samples)
        le16(out, static_cast<uint16_t>(sample));
}

std::vector<int16_t> ReadRaw(const std::filesystem::path& file)
{
    const std::string bytes = ReadTextFile(file);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

// Where the played samples sit in the recording as one unbroken run; -1 when they do not.
long FindRun(const std::vector<int16_t>& recording, const std::vector<int16_t>& played)
{
    const auto at = std::search(recording.begin(), recording.end(), played.begin(), played.end());
    return at == recording.end() ? -1 : static_cast<long>(at - recording.begin());
}

// What went wrong when the run is not there, to tell a gain or format change from lost samples.
std::string DescribeMismatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& played)
{
    std::ostringstream text;
    int peak = 0;
    for (const int16_t sample : recording)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    text << "recorded " << recording.size() << " samples, peak " << peak << "; ";
    const std::vector<int16_t> head(played.begin(), played.begin() + 8);
    const long start = FindRun(recording, head);
    if (start < 0)
    {
        text << "the first 8 played samples are not there either (played starts " << played[0] << ", "
             << played[1] << ")";
        return text.str();
    }
    std::size_t same = 0;
    while (same < played.size() && start + same < recording.size() && recording[start + same] == played[same])
        ++same;
    text << "the run starts at " << start << " and holds " << same << " of " << played.size() << " samples";
    if (same < played.size() && start + same < recording.size())
        text << "; sample " << same << " is " << recording[start + same] << " instead of " << played[same];
    return text.str();
}

class TestSoundServerTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder("tesmira-sound-");
        m_server = MakeTestSoundServer(GetParam(), m_folder);
        ASSERT_NE(m_server, nullptr);
        if (const std::string missing = m_server->MissingTools(); !missing.empty())
            GTEST_SKIP() << GetParam() << " needs " << missing;
        std::string error;
        ASSERT_TRUE(m_server->Start(kRate, error)) << error;
    }

    void TearDown() override
    {
        m_server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<TestSoundServer> m_server;
};

TEST_P(TestSoundServerTest, AnswersOnItsOwnSocketWithNoDeviceOfItsOwn)
{
    std::string info;
    ASSERT_TRUE(m_server->RunTool({"pactl", "info"}, &info)) << m_server->Log();
    EXPECT_NE(info.find("Server String: " + m_server->ServerAddress() + "\n"), std::string::npos) << info;
    EXPECT_TRUE(m_server->SocketPath().string().starts_with(m_folder.string()));
    const auto defaults = info.find("Default Sample Specification:");
    ASSERT_NE(defaults, std::string::npos) << info;
    // pipewire-pulse does not always report the graph's configured rate as its default (48000 Hz was
    // seen with the drop-ins in place); the forced graph rate is what matters, and the bit-exact
    // recording below proves it.
    if (m_server->Name() == "PulseAudio")
    {
        EXPECT_NE(info.substr(defaults, info.find('\n', defaults) - defaults)
                      .find(" " + std::to_string(kRate) + "Hz"),
                  std::string::npos)
            << info;
    }
    EXPECT_EQ(ShortListNames(*m_server, "sinks"), std::vector<std::string>{});
}

TEST_P(TestSoundServerTest, SpeakerphoneShowsItsDescriptionAndCardOnBothEnds)
{
    struct Case
    {
        std::string id, description, cardName;
        bool made;
    };
    const Case cases[] = {
        {"jabra", "Jabra SPEAK 510 USB", "Jabra SPEAK 510 USB", true},
        {"plain", "USB Audio Device", "", true},
        // A quote would end the quoted property list and let the rest be read as module arguments.
        {"quoted", "Anker \"PowerConf\"", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const std::vector<int> modules = m_server->AddSpeakerphone(c.id, c.description, c.cardName);
        const std::string sink = c.id + "_spk", source = c.id + "_mic";
        if (!c.made)
        {
            EXPECT_TRUE(modules.empty());
            EXPECT_FALSE(Contains(ShortListNames(*m_server, "sinks"), sink));
            continue;
        }
        ASSERT_EQ(modules.size(), 2u) << m_server->Log();
        EXPECT_TRUE(Contains(ShortListNames(*m_server, "sinks"), sink));
        EXPECT_TRUE(Contains(ShortListNames(*m_server, "sources"), source));
        for (const auto& [what, name] :
             {std::pair<std::string, std::string>{"sinks", sink}, {"sources", source}})
        {
            const std::string block = DeviceBlock(*m_server, what, name);
            ASSERT_FALSE(block.empty()) << name;
            EXPECT_NE(block.find("device.description = \"" + c.description + "\"\n"), std::string::npos)
                << block;
            if (c.cardName.empty())
                EXPECT_EQ(block.find("alsa.card_name"), std::string::npos) << block;
            else
                EXPECT_NE(block.find("alsa.card_name = \"" + c.cardName + "\"\n"), std::string::npos)
                    << block;
        }
        // PipeWire shows its own float32le format here; channels and rate are what we asked for.
        EXPECT_NE(DeviceBlock(*m_server, "sinks", sink).find(" 1ch 16000Hz\n"), std::string::npos);

        EXPECT_TRUE(m_server->UnloadModule(modules[1]));
        EXPECT_TRUE(m_server->UnloadModule(modules[0]));
        EXPECT_FALSE(Contains(ShortListNames(*m_server, "sources"), source));
        EXPECT_FALSE(Contains(ShortListNames(*m_server, "sinks"), sink));
    }
}

TEST_P(TestSoundServerTest, WhatIsPlayedIntoTheSpeakerphoneComesOutOfItsMicBitExact)
{
    ASSERT_EQ(m_server->AddSpeakerphone("phone", "Test Phone", "Test Phone").size(), 2u) << m_server->Log();
    const std::vector<int16_t> played = TestPattern(kRate); // 1 s
    const std::filesystem::path wav = m_folder / "played.wav", recording = m_folder / "recorded.raw";
    WriteWav(wav, played, kRate);

    // A short latency, or pipewire-pulse hands the recording over in 2 s chunks.
    const pid_t recorder =
        m_server->StartTool({"parec", "--device=phone_mic", "--raw", "--format=s16le",
                             "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20"},
                            recording);
    ASSERT_GT(recorder, 0);
    // Play only once the recording runs (silence arrives), or the start of the pattern could be lost.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadRaw(recording).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool recordingStarted = !ReadRaw(recording).empty();
    const bool playedOk =
        recordingStarted && m_server->RunTool({"paplay", "--device=phone_spk", wav.string()});
    // paplay ends when the sink has taken the sound; the recording gets it a block later.
    long at = -1;
    while (playedOk && (at = FindRun(ReadRaw(recording), played)) < 0 &&
           std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    TestSoundServer::EndTool(recorder);

    ASSERT_TRUE(recordingStarted) << "parec recorded nothing\n" << m_server->Log();
    ASSERT_TRUE(playedOk) << m_server->Log();
    const std::vector<int16_t> recorded = ReadRaw(recording);
    EXPECT_GE(FindRun(recorded, played), 0) << DescribeMismatch(recorded, played) << "\n" << m_server->Log();
}

TEST_P(TestSoundServerTest, StopEndsEveryProcessOfTheServerAndItStartsAgain)
{
    const std::map<std::string, std::vector<std::string>> programs = {
        {"PulseAudio", {"pulseaudio"}},
        {"PipeWire", {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"}},
    };
    const std::vector<pid_t> pids = m_server->ServerPids();
    std::vector<std::string> names;
    for (const pid_t pid : pids)
        names.push_back(ProcessName(pid));
    for (const std::string& program : programs.at(GetParam()))
        EXPECT_TRUE(Contains(names, program)) << program << " is not among the server's processes";

    m_server->Stop();
    EXPECT_FALSE(m_server->Running());
    for (const pid_t pid : pids)
    {
        // A process the shell or the bus left to init may take a moment to be reaped; a zombie is gone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (ProcessAlive(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(ProcessAlive(pid)) << ProcessName(pid) << " (" << pid << ") outlived Stop";
    }
    EXPECT_FALSE(m_server->RunTool({"pactl", "info"}));
    m_server->Stop();

    // Nothing left behind (sockets, lock files) keeps the next start from working.
    std::string error;
    ASSERT_TRUE(m_server->Start(kRate, error)) << error;
    EXPECT_TRUE(m_server->RunTool({"pactl", "info"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, TestSoundServerTest, ::testing::ValuesIn(TestSoundServerNames()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace tesmira::test
