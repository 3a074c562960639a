#include "PulseHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tesmira::test
{
namespace
{
bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool PulsePluginInstalled()
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/alsa-lib", "/usr/lib/aarch64-linux-gnu/alsa-lib",
                               "/usr/lib/i386-linux-gnu/alsa-lib", "/usr/lib64/alsa-lib", "/usr/lib/alsa-lib"})
        if (std::filesystem::exists(std::filesystem::path(folder) / "libasound_module_pcm_pulse.so"))
            return true;
    return false;
}
} // namespace

std::string PulseHarness::MissingTools()
{
    std::string missing;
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
    std::ifstream in(m_folder / "pulseaudio.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t PulseHarness::Spawn(const std::vector<std::string>& args, const std::filesystem::path& output) const
{
    std::vector<std::string> env = {"HOME=" + (m_folder / "home").string(),
                                    "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
                                    "XDG_CONFIG_HOME=" + (m_folder / "home" / ".config").string(),
                                    "PULSE_SERVER=" + ServerAddress(), "LC_ALL=C"};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    std::vector<char*> argv;
    for (std::string& a : argsCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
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
                   "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr",
                   "-F", script.string()},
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
        if (std::filesystem::exists(m_folder / "runtime" / "native") && RunTool({"pactl", "list", "short", "sinks"}))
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
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    withServer.insert(withServer.begin() + 1, "--server=" + ServerAddress());
    return WaitFor(Spawn(withServer, m_folder / "tools.log"));
}

bool PulseHarness::WaitFor(pid_t pid)
{
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace tesmira::test
