#pragma once
// The program's one connection to the sound server (PulseAudio, or PipeWire through pipewire-pulse:
// both speak the PulseAudio protocol), on a libpulse threaded mainloop. Every libpulse call of the
// backend runs under the mainloop's lock (PulseConnection::Lock) or on the mainloop thread itself, in
// a callback. Nothing here waits without a deadline, so a server that hangs costs a caller at most
// the time it allowed.
//
// A server that leaves one request unanswered past its deadline is taken to be hanging: from then on
// every request fails at once (the window's Record asks some fifteen things of the server, and must
// not wait for each in turn), while one probe stays on its way. The probe's answer, or any sound
// from a stream, shows the server is back, and requests are made again as usual.
//
// The connection is made when first needed. When the server goes away after that (a desktop update
// restarts it, it crashes), a small thread of the connection's own makes it again in the background,
// with growing pauses between attempts (PulseReconnection), and the lists and levels come again with
// it; meanwhile requests fail at once instead of trying themselves, so no caller (the window) ever
// waits for a server that is not there. It never starts a server of its own.
//
// It follows the server's source, sink and card events: a stream whose device is removed hears of it
// at once (Watch), and the sources and sinks it knows (their names, volumes and mutes) are kept
// current from those events on the mainloop thread. Reading a device
// list or a level reads what is known and never waits for the server; setting a level sends the
// request and does not wait for its answer. So the window, which reads lists and levels at every
// Record and Play, is never held by a server that hangs: only opening a stream waits, and that runs
// on the audio threads.

#include "platform/ThreadSafety.h"
#include "platform/pulse/PulseDeviceNaming.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace tesmira::platform
{

// A stream that wants to know when the server removes the device it runs on.
class PulseDeviceWatcher
{
public:
    virtual ~PulseDeviceWatcher() = default;
    // Mainloop thread, lock held: source (`source` true) or sink `index` is gone.
    virtual void OnServerDeviceRemoved(bool source, std::uint32_t index) = 0;
};

class PulseConnection
{
public:
    // How long the first connection attempt may take before the program gives up on the server.
    static constexpr std::chrono::milliseconds kConnectTimeout{1000};
    // How long any other request may take, a new connection after the server went away included: a
    // server that answers does so within milliseconds, and a user's action must never hold the
    // window for long on one that does not.
    static constexpr std::chrono::milliseconds kRequestTimeout{400};

    // The process's connection: made on first request and shared while anyone holds it.
    static std::shared_ptr<PulseConnection> ForProcess();

    PulseConnection();
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects unless connected (PULSE_SERVER or the usual socket; never a server of our own), taking
    // at most `timeout`. False with the reason when no server answers.
    [[nodiscard]] bool Connect(std::string& error, std::chrono::milliseconds timeout = kConnectTimeout);
    // True while the server leaves a request unanswered (see above).
    [[nodiscard]] bool IsUnanswered() const;
    // True from the moment a server this connection had went away (or an attempt to reach it again
    // failed) until it is connected again. Never waits.
    [[nodiscard]] bool IsGone() const { return m_gone.load(); }
    // Why the last attempt to connect failed (libpulse's words: "Connection refused").
    std::string LastError() const;
    // The server that answered last: its name and version ("PulseAudio (on PipeWire 0.3.65) 15.0.0").
    std::string ServerDescription() const;

    // The sources (`capture`) or sinks as the server last told of them, in its index order. Connects
    // first when not connected (bounded by kRequestTimeout; the lists come with the connection);
    // otherwise never waits. False when no server can be reached.
    [[nodiscard]] bool ListDevices(bool capture, std::vector<PulseDeviceInfo>& devices);
    // One source or sink by its server name, as the server last told of it.
    std::optional<PulseDeviceInfo> QueryDevice(bool capture, const std::string& name);
    // Sends a device's new volume (one value per channel, 0..PA_VOLUME_NORM) or mute without waiting
    // for the server, and takes it as known; true when the device is known and the request went out.
    // A server that hangs applies it once it goes on; when the server refuses it, the device is
    // asked for again and what it really has is known once more.
    [[nodiscard]] bool SetVolume(bool capture, const std::string& name,
                                 const std::vector<std::uint32_t>& volumes);
    [[nodiscard]] bool SetMute(bool capture, const std::string& name, bool mute);

    // The mainloop's lock as clang's thread-safety analysis sees it: Lock takes it, the "…Locked"
    // functions require it, and a libpulse callback, which runs on the mainloop thread with the lock
    // held, says so with OnMainloopThread().
    class CAPABILITY("mainloop lock") MainloopLock
    {
    };
    const MainloopLock& Mainloop() const RETURN_CAPABILITY(m_mainloopLock) { return m_mainloopLock; }
    void OnMainloopThread() const ASSERT_CAPABILITY(m_mainloopLock) {}

    // The mainloop's lock, for the streams.
    class SCOPED_CAPABILITY Lock
    {
    public:
        explicit Lock(const PulseConnection& connection) ACQUIRE(connection.m_mainloopLock);
        ~Lock() RELEASE();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    // Lock held to make and to drop it: a reference to a context that stays valid when a reconnection
    // on another thread replaces the connection's own (pa_context_ref).
    class ContextRef
    {
    public:
        explicit ContextRef(pa_context* context);
        ~ContextRef();
        ContextRef(const ContextRef&) = delete;
        ContextRef& operator=(const ContextRef&) = delete;
        pa_context* get() const { return m_context; }

    private:
        pa_context* m_context;
    };

    // Lock held: the context when connected, else null. The context may be replaced by a reconnection
    // whenever the lock is let go (every wait lets it go): hold a reference (ContextRef) across waits.
    pa_context* ContextLocked() const REQUIRES(m_mainloopLock);
    // Lock held: connects unless connected, like Connect.
    [[nodiscard]] bool ConnectLocked(std::string& error, std::chrono::milliseconds timeout)
        REQUIRES(m_mainloopLock);
    // Lock held: waits until `done` or `timeout`; true when `done`. Callbacks that change what `done`
    // looks at call SignalLocked.
    [[nodiscard]] bool WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout) const
        REQUIRES(m_mainloopLock);
    // Lock held: waits for an operation to finish (cancelled at the deadline) and drops it; true when
    // it finished in time. A null operation is a failed request. While the server is unanswered the
    // operation is cancelled at once.
    [[nodiscard]] bool FinishLocked(pa_operation* operation, std::chrono::milliseconds timeout)
        REQUIRES(m_mainloopLock);
    void SignalLocked() const REQUIRES(m_mainloopLock);
    // Lock held or on the mainloop thread: the server just showed it is alive (a stream's sound).
    void HeardFromServerLocked() REQUIRES(m_mainloopLock);
    // Lock held: the server left a request of a stream unanswered past its deadline (a stream it
    // never set up), so it is taken to be hanging as when a request of the connection's own is.
    void LeftUnansweredLocked() REQUIRES(m_mainloopLock);
    [[nodiscard]] bool IsUnansweredLocked() const REQUIRES(m_mainloopLock) { return m_unanswered; }

    // `changed` is called on the mainloop thread, with the lock held, once what is known of a source
    // or a sink has changed (its volume or mute, among others): a read from the callback's news on
    // finds the new state. It is called too when the server goes away (nothing is known then) and
    // once the connection is made again (on the thread that made it, the lock held). It must only
    // hand the news on. An empty function ends the calls; once this returns, the previous function is
    // not running any more.
    void SetLevelsChangedCallback(std::function<void()> changed);

    // Lock held: (un)registers a stream for device-removal events.
    void WatchLocked(PulseDeviceWatcher* watcher) REQUIRES(m_mainloopLock);
    void UnwatchLocked(PulseDeviceWatcher* watcher) REQUIRES(m_mainloopLock);

private:
    [[nodiscard]] bool MakeContextLocked(std::string& error, std::chrono::milliseconds timeout)
        REQUIRES(m_mainloopLock);
    // Mainloop thread: the context's state changed; a context that was ready and failed is the server
    // gone.
    void OnContextStateLocked(pa_context* context) REQUIRES(m_mainloopLock);
    // Lock held: no server now; the thread below is to find it again.
    void ServerLostLocked(const std::string& why) REQUIRES(m_mainloopLock);
    void WantReconnectionLocked() REQUIRES(m_mainloopLock);
    [[nodiscard]] bool ReconnectingLocked() REQUIRES(m_mainloopLock);
    // The reconnection thread: waits as PulseReconnectDelay says, then connects, until connected,
    // given up or told to end.
    void ReconnectLoop();
    void DropContextLocked() REQUIRES(m_mainloopLock);
    void MarkUnansweredLocked() REQUIRES(m_mainloopLock);
    void SendProbeLocked() REQUIRES(m_mainloopLock);
    // Asks for both lists and waits for them (bounded): what is known from then on.
    [[nodiscard]] bool LoadDevicesLocked() REQUIRES(m_mainloopLock);
    // Mainloop thread: asks for one device the server added or changed, without waiting.
    void AskDeviceLocked(bool capture, std::uint32_t index) REQUIRES(m_mainloopLock);
    // Mainloop thread: the server's answer about one device.
    void KeepDeviceLocked(bool capture, PulseDeviceInfo device) REQUIRES(m_mainloopLock);
    void OnServerEventLocked(unsigned facility, unsigned kind, std::uint32_t index) REQUIRES(m_mainloopLock);
    // Lock held: the device by its name, connecting (and loading the lists) first when needed.
    PulseDeviceInfo* KnownDeviceLocked(bool capture, const std::string& name) REQUIRES(m_mainloopLock);
    [[nodiscard]] bool EnsureDevicesLocked() REQUIRES(m_mainloopLock);
    // Mainloop thread: the server's answer to a level sent; a refusal asks for the devices again.
    static void SourceLevelAnswered(pa_context* context, int success, void* self);
    static void SinkLevelAnswered(pa_context* context, int success, void* self);
    void LevelRefusedLocked(bool capture) REQUIRES(m_mainloopLock);

    MainloopLock m_mainloopLock;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context GUARDED_BY(m_mainloopLock) = nullptr;
    std::string m_serverDescription GUARDED_BY(m_mainloopLock);
    std::set<PulseDeviceWatcher*> m_watchers GUARDED_BY(m_mainloopLock);
    std::function<void()> m_levelsChanged GUARDED_BY(m_mainloopLock);
    bool
        m_connecting GUARDED_BY(m_mainloopLock) = false; // a caller is making the context; others wait for it
    bool m_unanswered GUARDED_BY(m_mainloopLock) =
        false; // a request timed out and the server has said nothing since
    pa_operation* m_probe GUARDED_BY(m_mainloopLock) =
        nullptr; // the question that tells when an unanswered server is back

    // What the server told of its sources [1] and sinks [0], by index, kept from its events. Indexes
    // of devices removed are remembered: an answer about one that was already on its way when it
    // went must not bring it back.
    std::map<std::uint32_t, PulseDeviceInfo> m_known[2] GUARDED_BY(m_mainloopLock);
    std::set<std::uint32_t> m_removed[2] GUARDED_BY(m_mainloopLock);
    bool m_devicesLoaded GUARDED_BY(m_mainloopLock) = false;

    // The server's life (see the top of this file).
    bool m_contextReady GUARDED_BY(m_mainloopLock) = false;  // m_context got ready (its failure is a loss)
    bool m_everConnected GUARDED_BY(m_mainloopLock) = false; // a server answered once
    std::atomic<bool> m_gone{false};
    std::string m_lastError GUARDED_BY(m_mainloopLock);
    platform::Mutex m_reconnectMutex; // taken after the mainloop lock, never before it
    std::condition_variable m_reconnectWake;
    std::thread m_reconnectThread;
    bool m_reconnectWanted GUARDED_BY(m_reconnectMutex) = false;
    bool m_reconnectEnd GUARDED_BY(m_reconnectMutex) = false;
};

} // namespace tesmira::platform
