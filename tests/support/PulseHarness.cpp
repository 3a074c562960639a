#include "PulseHarness.h"

#include "ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace tesmira::test
{
namespace
{
bool PulsePluginInstalled()
{
    for (const char* folder :
         {"/usr/lib/x86_64-linux-gnu/alsa-lib", "/usr/lib/aarch64-linux-gnu/alsa-lib",
          "/usr/lib/i386-linux-gnu/alsa-lib", "/usr/lib64/alsa-lib", "/usr/lib/alsa-lib"})
        if (std::filesystem::exists(std::filesystem::path(folder) / "libasound_module_pcm_pulse.so"))
            return true;
    return false;
}
} // namespace

std::string PulseHarness::MissingTools()
{
    std::string missing;
    // The separator goes in only once something is listed: with pactl and paplay absent the text
    // is "pactl, paplay".
    for (const char* tool : {"pulseaudio", "pactl", "paplay"})
        if (!OnPath(tool))
            missing += std::string(missing.empty() ? "" : ", ") + tool;
    if (!PulsePluginInstalled())
        missing += std::string(missing.empty() ? "" : ", ") + "the ALSA pulse plugin (libasound2-plugins)";
    return missing;
}

PulseHarness::PulseHarness(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder / "runtime");
    std::filesystem::create_directories(m_folder / "home" / ".config" / "pulse");
    // XDG_RUNTIME_DIR is meant to be open to its owner alone, and the daemon's socket lies in it.
    std::filesystem::permissions(m_folder / "runtime", std::filesystem::perms::owner_all);
    // Our clients never start a daemon of their own.
    std::ofstream(m_folder / "home" / ".config" / "pulse" / "client.conf") << "autospawn = no\n";
}

PulseHarness::~PulseHarness()
{
    Stop();
}

std::string PulseHarness::ServerAddress() const
{
    return "unix:" + (m_folder / "runtime" / "native").string();
}

std::string PulseHarness::Log() const
{
    return ReadTextFile(m_folder / "pulseaudio.log");
}

pid_t PulseHarness::Spawn(const std::vector<std::string>& args, const std::filesystem::path& output) const
{
    // The child gets this list and nothing else of the test's environment, apart from PATH when it
    // is set.
    std::vector<std::string> env = {"HOME=" + (m_folder / "home").string(),
                                    "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
                                    "XDG_CONFIG_HOME=" + (m_folder / "home" / ".config").string(),
                                    "PULSE_SERVER=" + ServerAddress(), "LC_ALL=C"};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    return SpawnChild(args, env, output);
}

bool PulseHarness::Start(const std::string& sinkName, const std::string& description, unsigned rate,
                         std::string& error)
{
    Stop();
    m_sink = sinkName;
    const std::filesystem::path script = m_folder / "tesmira-test.pa";
    std::ofstream(script) << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                          << (m_folder / "runtime" / "native").string() << "\n"
                          << "load-module module-null-sink sink_name=" << sinkName << " rate=" << rate
                          << " channels=1 sink_properties='device.description=\"" << description
                          << "\"' norewinds=1\n";
    m_pid = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr", "-F",
                   script.string()},
                  m_folder / "pulseaudio.log");
    if (m_pid < 0)
    {
        error = "cannot start pulseaudio";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            error = "pulseaudio ended at once:\n" + Log();
            return false;
        }
        if (std::filesystem::exists(m_folder / "runtime" / "native") &&
            RunTool({"pactl", "list", "short", "sinks"}))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "pulseaudio did not answer within 10 s:\n" + Log();
    Stop();
    return false;
}

void PulseHarness::Stop()
{
    if (m_pid <= 0)
        return;
    StopChild(m_pid, std::chrono::seconds(5));
    m_pid = -1;
}

pid_t PulseHarness::StartPlaying(const std::filesystem::path& wav) const
{
    return Spawn({"paplay", "--server=" + ServerAddress(), "--device=" + m_sink, wav.string()},
                 m_folder / "tools.log");
}

bool PulseHarness::RunTool(const std::vector<std::string>& args) const
{
    std::vector<std::string> withServer = args;
    // The option goes right after the program name, so args must hold at least that: "pactl list"
    // becomes "pactl --server=unix:... list".
    withServer.insert(withServer.begin() + 1, "--server=" + ServerAddress());
    return WaitFor(Spawn(withServer, m_folder / "tools.log"));
}

bool PulseHarness::WaitFor(pid_t pid)
{
    return WaitForChild(pid);
}

} // namespace tesmira::test
