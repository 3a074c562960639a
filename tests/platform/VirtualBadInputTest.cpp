// The virtual devices' files named by the user (a scenario, its mixers, a capture device's WAV
// source) refuse what is not a regular file at once, saying what it is.

#include "SpecialFiles.h"
#include "TestSandbox.h"

#include "platform/virtual/VirtualMixerScenarioParser.h"
#include "platform/virtual/VirtualScenarioFile.h"
#include "platform/virtual/VirtualWavFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace tesmira::platform
{
namespace
{
namespace fs = std::filesystem;

// Runs three loaders over four kinds of path, twelve pairs, each of which must fail with a message
// giving the path and what it is. The checks in the loop do not stop the test, so one failing pair
// does not hide the others.
TEST(VirtualFileInput, WhatIsNotARegularFileIsRefusedWithoutWaitingOnIt)
{
    test::TestSandbox sandbox;
    const fs::path fifo = sandbox.Root() / "fifo";
    test::MakeFifo(fifo);
    fs::create_directory(sandbox.Root() / "folder");
    const test::BoundSocket socket(sandbox.Root() / "socket");
    const std::pair<std::string, std::string> inputs[] = {
        {fifo.string(), "is a FIFO"},
        {(sandbox.Root() / "folder").string(), "is a directory"},
        {(sandbox.Root() / "socket").string(), "is a socket"},
        {"/dev/null", "is a character device"},
    };
    // The lambdas bring the loaders to one signature and drop what they load, since only the
    // refusal and its text matter here.
    const std::pair<const char*, std::function<bool(const std::string&, std::string&)>> loaders[] = {
        {"scenario",
         [](const std::string& path, std::string& error)
         {
             VirtualScenario scenario;
             return LoadVirtualScenario(path, scenario, error);
         }},
        {"mixers", [](const std::string& path, std::string& error)
         { return LoadVirtualMixers(path, error).has_value(); }},
        {"wav source",
         [](const std::string& path, std::string& error)
         {
             WaveDeviceFormat format{};
             std::vector<char> data;
             return ReadPcmWavFile(path, format, data, error);
         }},
    };
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that opened
    // first and checked afterwards would hang the run. The guard must exist before the first load.
    const test::FifoHangGuard guard(fifo, std::chrono::seconds(2));
    for (const auto& [path, what] : inputs)
    {
        for (const auto& [name, load] : loaders)
        {
            SCOPED_TRACE(std::string(name) + " " + path);
            std::string error;
            EXPECT_FALSE(load(path, error));
            EXPECT_NE(error.find(path + ": " + what), std::string::npos) << error;
        }
    }
    // A loader freed from its wait could still fail with the right text and pass the loop, so
    // waiting is checked separately.
    EXPECT_FALSE(guard.Rescued()) << "a loader waited on the FIFO";
}

} // namespace
} // namespace tesmira::platform
