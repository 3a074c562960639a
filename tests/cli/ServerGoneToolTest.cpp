// tesmira record when the sound server goes away, on both servers: the recording ends at once with
// the reason, keeps what it recorded, and the tool exits with status 1 instead of waiting for the
// server to come back; asked for the server while there is none, it says it is not running.

#include "RunProgram.h"
#include "TestSandbox.h"
#include "TestSoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tesmira::cli
{
namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kCard = "Olvek SPEAK 410 USB";

test::ProgramResult Tesmira(std::vector<std::string> args)
{
    args.insert(args.begin(), TESMIRA_TOOL_PATH);
    return test::RunProgram(args, 60);
}

// The bytes written so far into `folder` (the recording goes into a temporary until it ends).
std::uintmax_t BytesIn(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            bytes += entry.file_size(error);
    return bytes;
}

TEST(ServerGoneTool, ARecordingWhoseServerGoesAwayEndsWithTheReasonAndStatusOne)
{
    for (const std::string& name : test::TestSoundServerNames())
    {
        SCOPED_TRACE(name);
        test::TestSandbox sandbox;
        auto server = test::MakeTestSoundServer(name, sandbox.Root() / name);
        if (!server->MissingTools().empty())
            GTEST_SKIP() << server->MissingTools();
        std::string error;
        ASSERT_TRUE(server->Start(16000, error)) << error;
        ASSERT_EQ(server->AddSpeakerphone("usb", "SPEAK 410 Mono", kCard).size(), 2u) << server->Log();
        sandbox.SetEnv("PULSE_SERVER", server->ServerAddress());
        const fs::path folder = sandbox.Root() / "takes";
        fs::create_directories(folder);
        const fs::path take = folder / "take.wav";

        test::ProgramResult recorded;
        std::thread tool(
            [&] {
                recorded =
                    Tesmira({"--audio=pulse", "record", take.string(), "--device", kCard, "--seconds", "30"});
            });
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (BytesIn(folder) < 46 + 2048 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        const bool recording = BytesIn(folder) >= 46 + 2048;
        server->Stop();
        tool.join();
        ASSERT_TRUE(recording) << "no sound was written\n" << recorded.err;

        EXPECT_EQ(recorded.exitStatus, 1) << recorded.err;
        EXPECT_FALSE(recorded.timedOut);
        EXPECT_NE(recorded.err.find("The sound server stopped"), std::string::npos) << recorded.err;
        EXPECT_GE(fs::exists(take) ? fs::file_size(take) : 0, 46u + 2048u) << "the sound before is kept";

        const auto asked = Tesmira(
            {"--audio=pulse", "record", (folder / "none.wav").string(), "--device", kCard, "--seconds", "1"});
        EXPECT_EQ(asked.exitStatus, 1);
        EXPECT_NE(asked.err.find("the sound server is not running ("), std::string::npos) << asked.err;
        EXPECT_FALSE(fs::exists(folder / "none.wav"));
    }
}

} // namespace
} // namespace tesmira::cli
