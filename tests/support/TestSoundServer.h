#pragma once
// Sound servers for the tests of the sound-server backend: a private PulseAudio daemon and a private
// PipeWire with its PulseAudio server (pipewire-pulse), both answering the PulseAudio protocol on a
// socket in a folder of the test's sandbox, never on the user's. Tests written against
// TestSoundServer run against both, since users have either. Each starts with no sound device of
// its own; tests add the devices they need with modules (AddSpeakerphone). Processes are ended by
// pid; the clients run with a private HOME whose client.conf says "autospawn = no", so a test can
// never start or reach a daemon of the user's.
//
// PulseAudio (as root, see PulseHarness): -n, a script that loads only the native protocol with
// anonymous access on our socket, --daemonize=no, --use-pid-file=no, --disable-shm=yes,
// --exit-idle-time=-1; the default sample rate comes from a daemon.conf in the private
// XDG_CONFIG_HOME. Answers after about 0.1 s.
//
// PipeWire 0.3 with WirePlumber 0.4, as root and without a desktop session: pipewire, then (once
// its socket pipewire-0 is there) wireplumber and pipewire-pulse, all inside one dbus-run-session,
// because WirePlumber ends at once without a session bus. Private XDG_RUNTIME_DIR, HOME,
// XDG_CONFIG_HOME and XDG_STATE_HOME (no volumes or default devices restored from an earlier run);
// PIPEWIRE_RUNTIME_DIR is not needed when XDG_RUNTIME_DIR is set, but is set too so a value in the
// caller's environment cannot lead the tools elsewhere. The PulseAudio socket is
// $XDG_RUNTIME_DIR/pulse/native. Ready after about 0.3 s. Quirks:
//  - WirePlumber finds no ALSA card (there is none on a test machine) and logs that libcamera is
//    missing; both harmless. Without WirePlumber nothing links streams to devices: pactl answers,
//    but paplay and parec hang. Start therefore also waits for WirePlumber's "default" metadata.
//  - pipewire-pulse loads module-always-sink, which adds a "Dummy Output" sink (auto_null) while
//    there is no other; Start unloads it, so both servers start without any sink.
//  - The graph runs at 48 kHz and resamples a 16 kHz stream even into a 16 kHz null sink, so a
//    16 kHz recording is not bit-exact; Start forces the graph's rate with
//    `pw-metadata -n settings 0 clock.force-rate <rate>`, after which it is. That leaves the default
//    sample spec in `pactl info` at 48000 Hz, so Start also writes default.clock.rate and
//    default.clock.allowed-rates into drop-ins (pipewire.conf.d, pipewire-pulse.conf.d) of the
//    private XDG_CONFIG_HOME.
//  - Property lists in module arguments must be quoted as a whole, as PulseAudio wants:
//    sink_properties='device.description="A B"' as one argument. Left unquoted, PulseAudio refuses
//    the module but PipeWire loads it and silently cuts the description to "A".
//  - Unknown module arguments (PulseAudio's norewinds=1) are accepted and ignored.
//  - A record stream that leaves the fragment size to the server (parec without --latency-msec)
//    gets its data in chunks of about 2 s (PulseAudio sends far smaller ones); tests that wait for
//    sound should ask for a short latency.
//  - A remap source reports 48000 Hz in `pactl list short sources` while suspended, and the rate it
//    was made with once it runs.
//  - pipewire and pipewire-pulse raise themselves to real-time priority (module-rt); as root that works.
//  - Stopping: pipewire, wireplumber and pipewire-pulse are sent SIGTERM by pid (the shell that
//    started them reaps them), then dbus-run-session ends its bus and itself; whatever is left in
//    the process group after that is killed.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tesmira::test
{

class TestSoundServer
{
public:
    virtual ~TestSoundServer();

    TestSoundServer(const TestSoundServer&) = delete;
    TestSoundServer& operator=(const TestSoundServer&) = delete;

    // "PulseAudio" or "PipeWire".
    virtual std::string Name() const = 0;
    // Empty when the programs it needs are installed, else what is missing (tests GTEST_SKIP with it).
    virtual std::string MissingTools() const = 0;
    // Starts the server at `rate` Hz default/forced sample rate and waits until `pactl info` answers
    // (at most 15 s). A running server is stopped first.
    virtual bool Start(unsigned rate, std::string& error) = 0;
    // Ends every process of the server, by pid; idempotent, and also done by the destructor.
    virtual void Stop() = 0;
    // The pids of the server's processes while it runs (for checking that Stop ends them all).
    virtual std::vector<pid_t> ServerPids() const = 0;

    bool Running() const;
    // "unix:<folder>/runtime/pulse/native", for PULSE_SERVER.
    std::string ServerAddress() const;
    std::filesystem::path SocketPath() const;
    const std::filesystem::path& Folder() const { return m_folder; }
    // The server's log and that of the tools run here, for failure messages.
    std::string Log() const;

    // Runs pactl/paplay/parec/pacat... with PULSE_SERVER set to ours (and a private HOME whose
    // client.conf says autospawn = no) and waits for it; true on exit 0. `output` gets its standard
    // output when not null; standard error goes to the log. A tool still running after 15 s is killed.
    bool RunTool(const std::vector<std::string>& args, std::string* output = nullptr) const;
    // Starts such a tool in the background, its standard output into `output`; returns its pid or -1.
    // End it with WaitFor or EndTool.
    pid_t StartTool(const std::vector<std::string>& args, const std::filesystem::path& output) const;
    // Waits for a tool started with StartTool; true when it exited with status 0.
    static bool WaitFor(pid_t pid);
    // The same, killing it when it has not ended after `timeout`.
    static bool WaitFor(pid_t pid, std::chrono::milliseconds timeout);
    // Asks a background tool to end (SIGINT, as Ctrl+C; parec flushes what it has), kills it when it
    // has not within 3 s, and reaps it.
    static void EndTool(pid_t pid);

    // pactl load-module NAME ARGS...; returns the module index, or -1.
    int LoadModule(const std::string& name, const std::vector<std::string>& args) const;
    bool UnloadModule(int index) const;

    // A speakerphone as the tests need it: a null sink "<id>_spk" (mono, `rate`) with
    // device.description and, when cardName is not empty, alsa.card_name properties, and a capturing
    // source "<id>_mic" made with module-remap-source master=<id>_spk.monitor (mono, `rate`) with the
    // same properties, so what is played into the sink is what the source captures. Returns the two
    // module indices (sink first); empty on failure, and when the description or card name holds a
    // quote or backslash, which would end or escape the quoting of the property list.
    std::vector<int> AddSpeakerphone(const std::string& id, const std::string& description,
                                     const std::string& cardName, unsigned rate = 16000) const;
    // The capturing source of such a speakerphone alone, "<id>_mic" on the monitor of its sink "<id>_spk"
    // (which must be there): a source made anew under the same name, as a server re-makes a node or
    // a card changes its profile. Returns its module index, or -1.
    int AddSpeakerphoneSource(const std::string& id, const std::string& description,
                              const std::string& cardName, unsigned rate = 16000) const;

protected:
    // `folder` holds the server's runtime folder, home, state and logs; it is made when missing.
    explicit TestSoundServer(std::filesystem::path folder);

    std::filesystem::path RuntimeFolder() const { return m_folder / "runtime"; }
    std::filesystem::path HomeFolder() const { return m_folder / "home"; }
    std::filesystem::path ConfigFolder() const { return m_folder / "home" / ".config"; }
    // PATH, LC_ALL=C, the private HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, PIPEWIRE_RUNTIME_DIR and
    // the server's address: for the server and its tools alike (pw-metadata too).
    std::vector<std::string> Environment() const;
    // Waits until `pactl info` answers while `pid` runs, up to `timeout`; otherwise explains in `error`.
    bool WaitUntilAnswering(pid_t pid, std::chrono::milliseconds timeout, std::string& error) const;
    // Module arguments this server's null sink wants on top of the common ones.
    virtual std::vector<std::string> NullSinkExtraArgs() const { return {}; }

    std::filesystem::path m_folder;
    // The server's main child: pulseaudio itself, or the dbus-run-session around PipeWire.
    pid_t m_pid = -1;
    // Logs shown by Log(), in this order.
    std::vector<std::filesystem::path> m_logs;
};

class PulseAudioTestServer : public TestSoundServer
{
public:
    explicit PulseAudioTestServer(std::filesystem::path folder);
    ~PulseAudioTestServer() override;

    std::string Name() const override { return "PulseAudio"; }
    std::string MissingTools() const override;
    bool Start(unsigned rate, std::string& error) override;
    void Stop() override;
    std::vector<pid_t> ServerPids() const override;

protected:
    // A rewind of the null sink re-renders audio its monitor has already passed on, so a recording
    // through the remap source could hold a stretch twice.
    std::vector<std::string> NullSinkExtraArgs() const override { return {"norewinds=1"}; }
};

class PipeWireTestServer : public TestSoundServer
{
public:
    explicit PipeWireTestServer(std::filesystem::path folder);
    ~PipeWireTestServer() override;

    std::string Name() const override { return "PipeWire"; }
    std::string MissingTools() const override;
    bool Start(unsigned rate, std::string& error) override;
    void Stop() override;
    // dbus-run-session, its bus, the shell, pipewire, wireplumber and pipewire-pulse.
    std::vector<pid_t> ServerPids() const override;

private:
    // The pid the starting shell wrote for `program`, or -1.
    pid_t DaemonPid(const std::string& program) const;
};

// Both servers, for parameterised tests: a server of each kind in a subfolder of `folder` named
// after it.
std::vector<std::unique_ptr<TestSoundServer>> MakeTestSoundServers(const std::filesystem::path& folder);
// The server called `name` ("PulseAudio" or "PipeWire") in `folder`/`name`; null for another name.
std::unique_ptr<TestSoundServer> MakeTestSoundServer(const std::string& name,
                                                     const std::filesystem::path& folder);
// The names MakeTestSoundServer knows, for INSTANTIATE_TEST_SUITE_P.
std::vector<std::string> TestSoundServerNames();

} // namespace tesmira::test
