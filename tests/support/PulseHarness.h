#pragma once
// A private PulseAudio daemon for tests: started in a folder of the test's sandbox (its own runtime
// folder and socket, never the user's), with one null sink named like a speakerphone, and stopped
// by its process id. The ALSA pulse plugin reaches it through the server address (AlsaTestConfig).
//
// Running as root: the per-user daemon works when started with -n (no default script), an explicit
// script that loads only the native protocol (anonymous access on our own socket) and the null sink,
// --use-pid-file=no, --disable-shm=yes and --exit-idle-time=-1; it prints a warning that it is not
// meant to run as root, which is harmless here. --system is not used (it wants a "pulse" user and
// a system-wide socket).

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tesmira::test
{

class PulseHarness
{
public:
    // Empty when the daemon, its tools and the ALSA pulse plugin are installed; otherwise what is missing.
    static std::string MissingTools();

    // `folder` holds the daemon's runtime folder, home and log.
    explicit PulseHarness(std::filesystem::path folder);
    ~PulseHarness();

    PulseHarness(const PulseHarness&) = delete;
    PulseHarness& operator=(const PulseHarness&) = delete;

    // Starts the daemon with a null sink at `rate` Hz, mono, and waits (up to 10 s) until it answers.
    bool Start(const std::string& sinkName, const std::string& description, unsigned rate,
               std::string& error);
    void Stop();

    // "unix:<folder>/runtime/native"
    std::string ServerAddress() const;
    const std::string& SinkName() const { return m_sink; }
    std::string Log() const;

    // Starts `paplay` on a WAV file into the sink; returns its process id (or -1). Wait with WaitFor.
    pid_t StartPlaying(const std::filesystem::path& wav) const;
    // Runs a pulse tool (pactl, paplay, ...) against the daemon and waits; true on exit status 0.
    bool RunTool(const std::vector<std::string>& args) const;
    // Waits for a child started here; true when it exited with status 0.
    static bool WaitFor(pid_t pid);

private:
    pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& output) const;

    std::filesystem::path m_folder;
    std::string m_sink;
    pid_t m_pid = -1;
};

} // namespace tesmira::test
