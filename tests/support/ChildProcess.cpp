/*
 * Starts child processes with posix_spawn, waits for them or stops them, and looks up processes in
 * /proc. SpawnChild returns a pid that the caller has to hand to WaitForChild or StopChild, which
 * reap it; ChildRunning and WaitForChildExit only look and leave the exit status to be collected.
 * Those work on the caller's own children, while the /proc functions see other processes too.
 */
#include "ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tesmira::test
{
namespace
{
// /proc/<pid>/stat: "pid (comm) state ppid pgrp ..."; comm may hold spaces and parentheses, so the
// fields are counted from its last ')'.
bool ReadStat(pid_t pid, char& state, pid_t& group)
{
    // A process that has gone gives an empty text, hence no ')' and false.
    const std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    pid_t parent = 0;
    return static_cast<bool>(fields >> state >> parent >> group);
}
} // namespace

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

pid_t SpawnChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::filesystem::path& output, const std::filesystem::path& errors, bool ownGroup)
{
    if (args.empty())
        return -1;
    // posix_spawn wants writable char pointers. They point into these copies, which must not
    // change until the spawn is done.
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (std::string& e : envCopy)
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
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // File actions run in the order added, so standard output is already the file when it is
    // duplicated.
    if (errors.empty())
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup)
    {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child's own pid the group id, so ProcessGroupMembers can be asked with
        // that pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    // The child gets only the variables in env; nothing is inherited from this process.
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool WaitForChild(pid_t pid)
{
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A child ended by a signal counts as failed, like a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WaitForChild(pid_t pid, std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return false;
    if (!WaitForChildExit(pid, timeout))
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    // The child has ended but is not yet reaped, so this returns at once with its status.
    return WaitForChild(pid);
}

void StopChild(pid_t pid, std::chrono::milliseconds grace)
{
    // kill() and waitpid() take 0 and negative numbers as groups or as every process, so the -1 of
    // a failed spawn must not get through.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!WaitForChildExit(pid, grace))
        kill(pid, SIGKILL);
    // Reaps the child after either signal; otherwise it would stay a zombie.
    waitpid(pid, nullptr, 0);
}

bool ChildRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    // Zeroed because si_pid stays 0 while the child runs. WNOWAIT leaves an ended child for a
    // later waitpid.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false; // not our child (any more)
    return info.si_pid == 0;
}

bool WaitForChildExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ChildRunning(pid))
    {
        // Checked after ChildRunning, so even a zero timeout notices a child that has already
        // ended.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A zombie counts as dead, although /proc still lists it.
bool ProcessAlive(pid_t pid)
{
    char state = 0;
    pid_t group = 0;
    return pid > 0 && ReadStat(pid, state, group) && state != 'Z' && state != 'X';
}

std::vector<pid_t> ProcessGroupMembers(pid_t group)
{
    std::vector<pid_t> members;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        char state = 0;
        pid_t itsGroup = 0;
        // A process may end between the listing and this read; ReadStat then fails and it is
        // skipped.
        if (ReadStat(pid, state, itsGroup) && itsGroup == group && state != 'Z' && state != 'X')
            members.push_back(pid);
    }
    return members;
}

std::string ProcessName(pid_t pid)
{
    std::string name = ReadTextFile("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// A file that can't be opened gives an empty string, which ReadStat relies on.
std::string ReadTextFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tesmira::test
