// Feeds arbitrary bytes to the settings store as the user's settings file, then has the configuration
// record read it (CConfiguration, through CRegHelper and the INI reader), save it and read it again.
// The files live in a private folder (in memory where /dev/shm exists) that stands for the
// configuration and data homes. Besides the sanitizers' findings, the harness stops when a text is
// read that the reader must refuse (4096 bytes or more, or holding a zero byte), when the values
// read do not come back the same after they were saved, or when the single-value reads disagree
// with the record.

#include "platform/DebugOutput.h"
#include "settings/CConfiguration.h"
#include "settings/DefaultPaths.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using namespace tesmira;

void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "settings_file_fuzzer: %s\n", what);
        std::abort();
    }
}

std::filesystem::path g_home;

void CheckText(const std::string& text)
{
    Require(text.size() < 4096, "a text of 4096 bytes or more was read");
    Require(text.find('\0') == std::string::npos, "a text with a zero byte was read");
}

// The values of the record that the settings file holds.
auto Values(const settings::CConfiguration& c)
{
    return std::make_tuple(c.MicrophoneVolume, c.SpeakersVolume, c.ApplyAGC, c.ApplyNR,
                           c.ApplyAlgsAtRecordingTime, c.LoopPlayback, c.MicrophoneFile, c.SpeakerFile,
                           c.PlaybackWavFile, c.PlaybackDir, c.RecordedDir, c.InstallDirectory,
                           c.RecordingDevice, c.PlaybackDevice);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string folder = std::string(base) + "/settings-fuzz-XXXXXX";
    Require(::mkdtemp(folder.data()) != nullptr, "no private folder");
    g_home = folder;
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    // The diagnostic texts ("Unable to query registry") and the INI reader's warnings about values it
    // cannot restore would fill the fuzzer's output.
    platform::SetDebugSink([](std::string_view) {});
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static long long run = 0;
    const std::filesystem::path folder = std::filesystem::path(settings::ConfigHome()) / "Olvek";
    const std::filesystem::path file = folder / "TesmiraRecording.conf";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Require(static_cast<bool>(out.flush()), "the settings file could not be written");
    }
    // The INI reader serves a file it parsed before from its cache while its size and time are
    // unchanged: every input gets a time of its own.
    ++run;
    const timespec times[2] = {{run, 0}, {run, 0}};
    Require(::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0, "the settings file's time could not be set");

    const settings::CConfiguration first; // reads the file, then saves what it read
    for (const std::string* text :
         {&first.MicrophoneFile, &first.SpeakerFile, &first.PlaybackWavFile, &first.PlaybackDir,
          &first.RecordedDir, &first.InstallDirectory, &first.RecordingDevice, &first.PlaybackDevice})
        CheckText(*text);

    settings::CConfiguration second;
    Require(Values(second) == Values(first), "the values read did not come back the same once saved");
    const std::uint32_t microphone = second.MicrophoneVolume;
    const std::uint32_t speakers = second.SpeakersVolume;
    Require(second.ReadMicrophoneVolume() == microphone && second.ReadSpeakersVolume() == speakers,
            "a single-value read disagrees with the record");
    return 0;
}
