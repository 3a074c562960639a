#pragma once
// Starting and ending the helper programs of the sound tests (daemons and their command-line tools):
// spawned with an environment of our own instead of the test's, their output in files of the
// test's folder, and always ended and reaped by process id, so no test leaves a process behind.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tesmira::test
{

// Whether `program` is an executable file in one of the folders of PATH.
bool OnPath(const std::string& program);

// Starts `args` (args[0] looked up on PATH) with exactly the environment `env` ("NAME=value"),
// standard input from /dev/null, standard output appended to `output` and standard error appended
// to `errors` (to `output` when empty). With `ownGroup` the child leads a new process group, so
// everything it starts can be signalled at once with kill(-pid, ...). Returns the pid, or -1.
pid_t SpawnChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::filesystem::path& output, const std::filesystem::path& errors = {},
                 bool ownGroup = false);

// Waits for a child and reaps it; true when it exited with status 0.
bool WaitForChild(pid_t pid);
// The same, but a child still running after `timeout` is killed (SIGKILL), reaped, and counts as failed.
bool WaitForChild(pid_t pid, std::chrono::milliseconds timeout);
// Asks a child to end (SIGTERM), kills it when it has not after `grace`, and reaps it.
void StopChild(pid_t pid, std::chrono::milliseconds grace);
// Whether a child has not exited yet; does not reap it.
bool ChildRunning(pid_t pid);
// Waits up to `timeout` until a child has exited, without reaping it (its pid, and the process
// group it leads, stay reserved until then); true when it has.
bool WaitForChildExit(pid_t pid, std::chrono::milliseconds timeout);

// Whether a process (ours or not) is still alive: exists and is not a zombie.
bool ProcessAlive(pid_t pid);
// The live processes whose process group is `group`.
std::vector<pid_t> ProcessGroupMembers(pid_t group);
// The program name of a process (/proc/<pid>/comm), empty when it is gone.
std::string ProcessName(pid_t pid);

// The whole of a text file, empty when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

} // namespace tesmira::test
