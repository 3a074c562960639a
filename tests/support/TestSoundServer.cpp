#include "TestSoundServer.h"

#include "ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tesmira::test
{
namespace
{
// For PipeWire this is one budget for the socket, the metadata and the pid files together, not for
// each of them.
constexpr std::chrono::milliseconds kStartTimeout(15000);
// Counts for each tool run on its own. Start loops look at their deadline between runs, so a pactl
// begun just before the deadline may still finish and count.
constexpr std::chrono::milliseconds kToolTimeout(15000);
constexpr std::chrono::milliseconds kStopGrace(5000);
// sockaddr_un holds 108 bytes with the terminating zero.
constexpr std::size_t kLongestSocketPath = 107;

std::string MissingOf(std::initializer_list<const char*> programs)
{
    std::string missing;
    for (const char* program : programs)
        if (!OnPath(program))
            missing += std::string(missing.empty() ? "" : ", ") + program;
    return missing;
}

// Names are written into module arguments without quotes, so a space or quote would split or
// change the argument. "desk-1" passes; "desk 1" and an empty text do not.
bool SafeName(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789_.-") == std::string::npos;
}

// What can stand inside the quotes of a property list without ending or escaping them.
bool SafePropertyValue(const std::string& text)
{
    // An empty text passes, which AddSpeakerphone needs when there is no card name.
    return text.find_first_of("'\"\\") == std::string::npos;
}

// The property list of a test speakerphone's sink and source; its values are safe (SafePropertyValue).
std::string SpeakerphoneProperties(const std::string& description, const std::string& cardName)
{
    std::string properties = "device.description=\"" + description + "\"";
    if (!cardName.empty())
        properties += " alsa.card_name=\"" + cardName + "\"";
    return properties;
}

// The PipeWire processes, started by `sh -c <this> sh <folder>` inside dbus-run-session. WirePlumber
// and pipewire-pulse connect to pipewire's socket at once and give up when it is not there yet.
// Each pid goes into <folder>/<program>.pid for Stop; the shell stays to reap them.
constexpr const char* kPipeWireScript = R"sh(dir=$1
pipewire >>"$dir/pipewire.log" 2>&1 &
pw=$!
echo $pw >"$dir/pipewire.pid"
tries=0
while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
  if ! kill -0 $pw 2>/dev/null || [ $tries -ge 200 ]; then
    echo "pipewire made no socket" >&2
    kill $pw 2>/dev/null
    wait
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
wireplumber >>"$dir/wireplumber.log" 2>&1 &
echo $! >"$dir/wireplumber.pid"
pipewire-pulse >>"$dir/pipewire-pulse.log" 2>&1 &
echo $! >"$dir/pipewire-pulse.pid"
wait
)sh";

// These names are also the pid file names the script writes. Stop signals in this order, so the
// two clients are asked to end before the pipewire they are connected to.
const char* const kPipeWireDaemons[] = {"pipewire-pulse", "wireplumber", "pipewire"};
} // namespace

// ---------------------------------------------------------------------------------------------------
// TestSoundServer

TestSoundServer::TestSoundServer(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(RuntimeFolder() / "pulse");
    // Permissions are set explicitly because create_directories follows the umask, while a runtime
    // folder should be open to its owner alone.
    std::filesystem::permissions(RuntimeFolder(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(RuntimeFolder() / "pulse", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(ConfigFolder() / "pulse");
    std::filesystem::create_directories(m_folder / "state");
    // Our clients never start a daemon of their own.
    std::ofstream(ConfigFolder() / "pulse" / "client.conf") << "autospawn = no\n";
}

// Stopping is left to the derived destructors: once this one runs, the derived part is gone and a
// call to Stop could no longer reach its version.
TestSoundServer::~TestSoundServer() = default;

bool TestSoundServer::Running() const
{
    // This does not reap, so a server that ended by itself still needs Stop. For PipeWire the pid
    // is that of dbus-run-session, not of a daemon.
    return ChildRunning(m_pid);
}

std::filesystem::path TestSoundServer::SocketPath() const
{
    return RuntimeFolder() / "pulse" / "native";
}

std::string TestSoundServer::ServerAddress() const
{
    return "unix:" + SocketPath().string();
}

std::string TestSoundServer::Log() const
{
    std::string log;
    // The derived constructors choose the files and their order. A file not written yet
    // contributes just its heading.
    for (const auto& file : m_logs)
        log += "--- " + file.filename().string() + " ---\n" + ReadTextFile(file);
    return log;
}

std::vector<std::string> TestSoundServer::Environment() const
{
    // Children see exactly this list, so no sound setting of the user's session leaks in. The
    // runtime folder is given under both names because PipeWire looks at its own variable first.
    std::vector<std::string> env = {"HOME=" + HomeFolder().string(),
                                    "XDG_CONFIG_HOME=" + ConfigFolder().string(),
                                    "XDG_STATE_HOME=" + (m_folder / "state").string(),
                                    "XDG_RUNTIME_DIR=" + RuntimeFolder().string(),
                                    "PIPEWIRE_RUNTIME_DIR=" + RuntimeFolder().string(),
                                    "PULSE_SERVER=" + ServerAddress(),
                                    "LC_ALL=C"};
    // The PipeWire script starts its daemons by bare name, so the shell needs PATH as well.
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    return env;
}

bool TestSoundServer::RunTool(const std::vector<std::string>& args, std::string* output) const
{
    static std::atomic<unsigned> counter{0};
    // Output files are appended to, so each run needs a fresh one. The process id separates test
    // programs and the atomic counter separates calls: process 4711 uses tool-output-4711-0.txt,
    // then tool-output-4711-1.txt.
    const std::filesystem::path outputFile =
        m_folder / ("tool-output-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".txt");
    // Errors go to tools.log and never into the caller's output, so LoadModule can parse that as a
    // bare number.
    const pid_t pid =
        SpawnChild(args, Environment(), output ? outputFile : "/dev/null", m_folder / "tools.log");
    const bool ok = WaitForChild(pid, kToolTimeout);
    // Filled in after a failure too, with whatever the tool printed before it failed or was
    // killed.
    if (output)
    {
        *output = ReadTextFile(outputFile);
        std::error_code ignored;
        std::filesystem::remove(outputFile, ignored);
    }
    return ok;
}

pid_t TestSoundServer::StartTool(const std::vector<std::string>& args,
                                 const std::filesystem::path& output) const
{
    // The caller owns the returned pid and has to pass it to WaitFor or EndTool, otherwise the
    // child is never reaped.
    return SpawnChild(args, Environment(), output, m_folder / "tools.log");
}

bool TestSoundServer::WaitFor(pid_t pid)
{
    return WaitForChild(pid);
}

bool TestSoundServer::WaitFor(pid_t pid, std::chrono::milliseconds timeout)
{
    return WaitForChild(pid, timeout);
}

void TestSoundServer::EndTool(pid_t pid)
{
    // kill gives 0 and negative numbers a wider meaning, up to every process it may signal, so a
    // failed StartTool's -1 must stop here.
    if (pid <= 0)
        return;
    // SIGINT lets a recorder or player finish in an orderly way. The wait does not reap, so the
    // pid cannot have been reused when SIGKILL is sent; the last call reaps in both cases.
    kill(pid, SIGINT);
    if (!WaitForChildExit(pid, std::chrono::seconds(3)))
        kill(pid, SIGKILL);
    WaitForChild(pid);
}

int TestSoundServer::LoadModule(const std::string& name, const std::vector<std::string>& args) const
{
    std::vector<std::string> command = {"pactl", "load-module", name};
    command.insert(command.end(), args.begin(), args.end());
    std::string output;
    if (!RunTool(command, &output))
        return -1;
    try
    {
        std::size_t used = 0;
        const int index = std::stoi(output, &used);
        // pactl prints the new module's index on a line of its own. For "23\n" stoi uses 2
        // characters and only the newline is left, so the result is 23; "23 x" gives -1. Empty
        // output makes stoi throw, which also ends as -1.
        return output.find_first_not_of(" \n", used) == std::string::npos && index >= 0 ? index : -1;
    }
    catch (const std::exception&)
    {
        return -1;
    }
}

bool TestSoundServer::UnloadModule(int index) const
{
    // A negative index is refused before any tool runs, so the -1 of a failed LoadModule can be
    // passed on.
    return index >= 0 && RunTool({"pactl", "unload-module", std::to_string(index)});
}

std::vector<int> TestSoundServer::AddSpeakerphone(const std::string& id, const std::string& description,
                                                  const std::string& cardName, unsigned rate) const
{
    if (!SafeName(id) || !SafePropertyValue(description) || !SafePropertyValue(cardName))
        return {};
    const std::string properties = SpeakerphoneProperties(description, cardName);
    const std::string sinkName = id + "_spk";
    const std::string format = "rate=" + std::to_string(rate);

    std::vector<std::string> sinkArgs = {"sink_name=" + sinkName, format, "channels=1", "channel_map=mono",
                                         "sink_properties='" + properties + "'"};
    for (const std::string& extra : NullSinkExtraArgs())
        sinkArgs.push_back(extra);
    const int sink = LoadModule("module-null-sink", sinkArgs);
    if (sink < 0)
        return {};
    const int source = AddSpeakerphoneSource(id, description, cardName, rate);
    if (source < 0)
    {
        UnloadModule(sink);
        return {};
    }
    return {sink, source};
}

int TestSoundServer::AddSpeakerphoneSource(const std::string& id, const std::string& description,
                                           const std::string& cardName, unsigned rate) const
{
    if (!SafeName(id) || !SafePropertyValue(description) || !SafePropertyValue(cardName))
        return -1;
    const std::string properties = SpeakerphoneProperties(description, cardName);
    return LoadModule("module-remap-source", {"source_name=" + id + "_mic", "master=" + id + "_spk.monitor",
                                              "rate=" + std::to_string(rate), "channels=1",
                                              "channel_map=mono", "source_properties='" + properties + "'"});
}

bool TestSoundServer::WaitUntilAnswering(pid_t pid, std::chrono::milliseconds timeout,
                                         std::string& error) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Looked at first in each round, so a server that died is reported with its log at once
        // and not after the whole timeout.
        if (!ChildRunning(pid))
        {
            error = Name() + " ended at once:\n" + Log();
            return false;
        }
        // A socket file can exist before anyone answers on it, so pactl must succeed too; while
        // the file is absent no tool is started in vain.
        if (std::filesystem::exists(SocketPath()) && RunTool({"pactl", "info"}))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Whole seconds, rounded down: 15000 ms reads as 15 s and 14999 ms as 14 s. The process is
    // left as it is, so callers stop it themselves.
    error = Name() + " did not answer within " + std::to_string(timeout.count() / 1000) + " s:\n" + Log();
    return false;
}

// ---------------------------------------------------------------------------------------------------
// PulseAudioTestServer

PulseAudioTestServer::PulseAudioTestServer(std::filesystem::path folder) : TestSoundServer(std::move(folder))
{
    m_logs = {m_folder / "pulseaudio.log", m_folder / "tools.log"};
}

PulseAudioTestServer::~PulseAudioTestServer()
{
    Stop();
}

std::string PulseAudioTestServer::MissingTools() const
{
    return MissingOf({"pulseaudio", "pactl", "paplay", "parec"});
}

bool PulseAudioTestServer::Start(unsigned rate, std::string& error)
{
    Stop();
    // Checked before spawning, so the cause is named plainly instead of surfacing as a server that
    // never answers. A path of 107 bytes passes, one of 108 does not.
    if (SocketPath().string().size() > kLongestSocketPath)
    {
        error = "socket path too long for a unix socket: " + SocketPath().string();
        return false;
    }
    // Read from the private XDG_CONFIG_HOME; both rates alike, so the sinks never switch away from it.
    std::ofstream(ConfigFolder() / "pulse" / "daemon.conf")
        << "default-sample-rate = " << rate << "\nalternate-sample-rate = " << rate << "\n";
    // With -n the default script is skipped, so this one line is all that gets loaded. Sinks and
    // sources are added later through pactl.
    const std::filesystem::path script = m_folder / "tesmira-test.pa";
    std::ofstream(script) << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                          << SocketPath().string() << "\n";
    m_pid = SpawnChild({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr",
                        "-F", script.string()},
                       Environment(), m_folder / "pulseaudio.log");
    if (m_pid < 0)
    {
        error = "cannot start pulseaudio";
        return false;
    }
    if (!WaitUntilAnswering(m_pid, kStartTimeout, error))
    {
        // Needed even when the daemon has already ended, since the wait only looks at it and does
        // not reap it.
        Stop();
        return false;
    }
    return true;
}

void PulseAudioTestServer::Stop()
{
    if (m_pid <= 0)
        return;
    StopChild(m_pid, kStopGrace);
    // Makes a second Stop, such as the destructor's, do nothing, and keeps the reaped pid from
    // being signalled again.
    m_pid = -1;
}

std::vector<pid_t> PulseAudioTestServer::ServerPids() const
{
    if (!Running())
        return {};
    return {m_pid};
}

// ---------------------------------------------------------------------------------------------------
// PipeWireTestServer

PipeWireTestServer::PipeWireTestServer(std::filesystem::path folder) : TestSoundServer(std::move(folder))
{
    m_logs = {m_folder / "session.log", m_folder / "pipewire.log", m_folder / "wireplumber.log",
              m_folder / "pipewire-pulse.log", m_folder / "tools.log"};
}

PipeWireTestServer::~PipeWireTestServer()
{
    Stop();
}

std::string PipeWireTestServer::MissingTools() const
{
    // Besides the daemons this covers the shell and bus wrapper that start them, and pw-metadata,
    // which Start uses to see WirePlumber and to fix the rate.
    return MissingOf({"pipewire", "wireplumber", "pipewire-pulse", "dbus-run-session", "pw-metadata", "sh",
                      "pactl", "paplay", "parec"});
}

pid_t PipeWireTestServer::DaemonPid(const std::string& program) const
{
    const std::string text = ReadTextFile(m_folder / (program + ".pid"));
    // The shell's echo writes the number and its newline at once; without the newline it has not yet.
    if (text.empty() || text.back() != '\n')
        return -1;
    try
    {
        return static_cast<pid_t>(std::stol(text));
    }
    catch (const std::exception&)
    {
        return -1;
    }
}

bool PipeWireTestServer::Start(unsigned rate, std::string& error)
{
    Stop();
    if (SocketPath().string().size() > kLongestSocketPath)
    {
        error = "socket path too long for a unix socket: " + SocketPath().string();
        return false;
    }
    // Pid files of an earlier run would satisfy the wait at the end of Start at once, with numbers
    // of processes long gone.
    for (const char* program : kPipeWireDaemons)
    {
        std::error_code ignored;
        std::filesystem::remove(m_folder / (std::string(program) + ".pid"), ignored);
    }
    // The default rate of the graph, and of the server's default sample spec that clients see.
    for (const char* program : {"pipewire", "pipewire-pulse"})
    {
        // PipeWire programs read such drop-in folders below XDG_CONFIG_HOME. With a rate of 48000
        // the file sets the default to 48000 and the allowed list to [ 48000 ].
        const std::filesystem::path dropIns =
            ConfigFolder() / "pipewire" / (std::string(program) + ".conf.d");
        std::filesystem::create_directories(dropIns);
        std::ofstream(dropIns / "tesmira-test.conf")
            << "context.properties = {\n  default.clock.rate = " << rate
            << "\n  default.clock.allowed-rates = [ " << rate << " ]\n}\n";
    }
    // After the script, "sh" becomes its $0 and the folder its $1. The last argument makes the
    // child lead a new process group, so m_pid is also the group id that Stop and ServerPids use.
    m_pid = SpawnChild({"dbus-run-session", "--", "sh", "-c", kPipeWireScript, "sh", m_folder.string()},
                       Environment(), m_folder / "session.log", {}, true);
    if (m_pid < 0)
    {
        error = "cannot start dbus-run-session";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // What remains of the single deadline; it turns zero or negative once that has passed.
    const auto left = [&]
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
    };
    // Reads the logs before Stop adds the messages of the shutdown, and returns false so that
    // callers can return its result directly.
    const auto fail = [&](const std::string& why)
    {
        error = why + ":\n" + Log();
        Stop();
        return false;
    };
    if (!WaitUntilAnswering(m_pid, left(), error))
    {
        Stop();
        return false;
    }
    // pipewire-pulse answers before WirePlumber is there to link streams to devices; WirePlumber
    // makes the "default" metadata once it runs.
    for (std::string output;; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    {
        // The text is checked as well as the exit status, because the tool succeeding does not
        // show that the metadata was found.
        if (RunTool({"pw-metadata", "-n", "default"}, &output) &&
            output.find("Found \"default\"") != std::string::npos)
            break;
        if (!Running())
            return fail("PipeWire ended while starting");
        if (left().count() <= 0)
            return fail("WirePlumber did not start within 15 s");
    }
    // A daemon may already answer before the shell has written its pid. Stop needs all three files
    // to end the daemons one by one, so Start waits for them.
    while (std::any_of(std::begin(kPipeWireDaemons), std::end(kPipeWireDaemons),
                       [&](const char* program) { return DaemonPid(program) <= 0; }))
    {
        if (left().count() <= 0)
            return fail("the PipeWire processes' pid files did not appear");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The default rate alone still lets a stream move the graph to another allowed rate; forced, it stays.
    if (!RunTool({"pw-metadata", "-n", "settings", "0", "clock.force-rate", std::to_string(rate)}))
        return fail("cannot force PipeWire's rate to " + std::to_string(rate));
    // pipewire-pulse loads its modules before it listens, so this one is there by now; when its
    // configuration does not load it, there is nothing to unload.
    RunTool({"pactl", "unload-module", "module-always-sink"});
    return true;
}

void PipeWireTestServer::Stop()
{
    if (m_pid <= 0)
        return;
    // The daemons first, so the shell that started them reaps them and ends; dbus-run-session then
    // ends its bus and itself. Only pids still in our process group are signalled, so a stale pid
    // file never hits someone else's process.
    // A start that failed before all pid files were written ends the whole group instead.
    const std::vector<pid_t> members = ProcessGroupMembers(m_pid);
    std::vector<pid_t> daemons;
    for (const char* program : kPipeWireDaemons)
    {
        // A pid file may be absent or name a process that has ended; either way the daemon is left
        // out and the count below falls short.
        const pid_t pid = DaemonPid(program);
        if (pid > 0 && std::find(members.begin(), members.end(), pid) != members.end())
            daemons.push_back(pid);
    }
    // With only two of the three found, say because WirePlumber has died, the negative pid sends
    // SIGTERM to every process of the group.
    if (daemons.size() == std::size(kPipeWireDaemons))
        for (const pid_t pid : daemons)
            kill(pid, SIGTERM);
    else
        kill(-m_pid, SIGTERM);
    // The result does not matter, as the group gets SIGKILL either way. What matters is that this
    // wait does not reap the leader.
    WaitForChildExit(m_pid, kStopGrace);
    // Whatever is left of the group (a daemon that did not stop, the bus); the group id stays ours
    // until dbus-run-session is reaped below.
    kill(-m_pid, SIGKILL);
    WaitForChild(m_pid);
    m_pid = -1;
}

std::vector<pid_t> PipeWireTestServer::ServerPids() const
{
    if (!Running())
        return {};
    // Holds the live wrapper processes, such as dbus-run-session and the shell, as well as the
    // three daemons.
    return ProcessGroupMembers(m_pid);
}

// ---------------------------------------------------------------------------------------------------

std::vector<std::string> TestSoundServerNames()
{
    // Each name needs its branch in MakeTestSoundServer; one without it would put a null pointer
    // into the list of MakeTestSoundServers.
    return {"PulseAudio", "PipeWire"};
}

std::unique_ptr<TestSoundServer> MakeTestSoundServer(const std::string& name,
                                                     const std::filesystem::path& folder)
{
    // Each server gets a subfolder of its own name, so both can exist side by side without sharing
    // sockets, logs or configuration.
    if (name == "PulseAudio")
        return std::make_unique<PulseAudioTestServer>(folder / name);
    if (name == "PipeWire")
        return std::make_unique<PipeWireTestServer>(folder / name);
    return nullptr;
}

std::vector<std::unique_ptr<TestSoundServer>> MakeTestSoundServers(const std::filesystem::path& folder)
{
    // The servers are made but not started; the caller owns them and calls Start on each one it
    // wants.
    std::vector<std::unique_ptr<TestSoundServer>> servers;
    for (const std::string& name : TestSoundServerNames())
        servers.push_back(MakeTestSoundServer(name, folder));
    return servers;
}

} // namespace tesmira::test
