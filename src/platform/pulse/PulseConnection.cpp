#include "PulseConnection.h"

#include "platform/DebugOutput.h"
#include "platform/pulse/PulseReconnection.h"

#include <pulse/pulseaudio.h>

#include <sys/time.h>

namespace tesmira::platform
{
namespace
{
constexpr const char* kApplicationName = "Tesmira Recording Utility";

// What a source or a sink tells about itself (the two records share these fields).
template <typename Info> PulseDeviceInfo FromInfo(const Info& info)
{
    PulseDeviceInfo device;
    device.index = info.index;
    device.name = info.name != nullptr ? info.name : "";
    device.description = info.description != nullptr ? info.description : "";
    const char* card = pa_proplist_gets(info.proplist, "alsa.card_name");
    device.cardName = card != nullptr ? card : "";
    device.channels = info.volume.channels;
    device.volume.assign(info.volume.values, info.volume.values + info.volume.channels);
    device.muted = info.mute != 0;
    return device;
}

PulseDeviceInfo FromSource(const pa_source_info& info)
{
    PulseDeviceInfo device = FromInfo(info);
    device.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    return device;
}

PulseDeviceInfo FromSink(const pa_sink_info& info)
{
    PulseDeviceInfo device = FromInfo(info);
    device.monitorSource = info.monitor_source_name != nullptr ? info.monitor_source_name : "";
    return device;
}

} // namespace

std::shared_ptr<PulseConnection> PulseConnection::ForProcess()
{
    static platform::Mutex mutex;
    static std::weak_ptr<PulseConnection> current GUARDED_BY(mutex);
    platform::MutexLock lock(mutex);
    std::shared_ptr<PulseConnection> connection = current.lock();
    if (!connection)
    {
        connection = std::make_shared<PulseConnection>();
        current = connection;
    }
    return connection;
}

// A loop that cannot be made or started leaves m_loop null. The public calls test for that before
// they touch libpulse, and report failure or an empty result.
PulseConnection::PulseConnection()
{
    m_loop = pa_threaded_mainloop_new();
    if (m_loop != nullptr && pa_threaded_mainloop_start(m_loop) < 0)
    {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

PulseConnection::~PulseConnection()
{
    if (m_loop == nullptr)
        return;
    // The reconnection thread first: it takes the lock, and connects no more once told to end.
    {
        platform::MutexLock wake(m_reconnectMutex);
        m_reconnectEnd = true;
    }
    m_reconnectWake.notify_all();
    if (m_reconnectThread.joinable())
        m_reconnectThread.join();
    {
        Lock lock(*this);
        DropContextLocked();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

// For threads other than the mainloop's own: libpulse callbacks already run with the lock held and
// must not take it again. Without a loop this does nothing.
PulseConnection::Lock::Lock(const PulseConnection& connection) : m_loop(connection.m_loop)
{
    if (m_loop != nullptr)
        pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    if (m_loop != nullptr)
        pa_threaded_mainloop_unlock(m_loop);
}

PulseConnection::ContextRef::ContextRef(pa_context* context)
    : m_context(context != nullptr ? pa_context_ref(context) : nullptr)
{
}

PulseConnection::ContextRef::~ContextRef()
{
    if (m_context != nullptr)
        pa_context_unref(m_context);
}

// Wakes all waiting threads, and each checks its own condition again, so a signal meant for
// another waiter does no harm. The 0 means the mainloop thread does not pause for a waiter to
// accept. Needs a non-null loop.
void PulseConnection::SignalLocked() const
{
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseConnection::HeardFromServerLocked()
{
    if (!m_unanswered)
        return;
    m_unanswered = false;
    OutputDebugText("sound server: answers again\n");
}

void PulseConnection::LeftUnansweredLocked()
{
    // A context that failed meanwhile is a server gone, not one that hangs.
    if (ContextLocked() != nullptr)
        MarkUnansweredLocked();
}

// Logs only on the change to unanswered, but asks for a probe every time; SendProbeLocked keeps
// that to one on its way.
void PulseConnection::MarkUnansweredLocked()
{
    if (!m_unanswered)
        OutputDebugText("sound server: does not answer\n");
    m_unanswered = true;
    SendProbeLocked();
}

void PulseConnection::SendProbeLocked()
{
    if (m_probe != nullptr)
    {
        if (pa_operation_get_state(m_probe) == PA_OPERATION_RUNNING)
            return; // still on its way: its answer will tell
        pa_operation_unref(m_probe);
        m_probe = nullptr;
    }
    if (m_context == nullptr || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    m_probe = pa_context_get_server_info(
        m_context,
        [](pa_context*, const pa_server_info*, void* data)
        {
            auto* self = static_cast<PulseConnection*>(data);
            self->OnMainloopThread();
            self->HeardFromServerLocked();
            self->SignalLocked();
        },
        this);
}

bool PulseConnection::WaitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout) const
{
    if (done())
        return true;
    struct Deadline
    {
        pa_threaded_mainloop* loop;
        bool passed;
    } deadline{m_loop, false};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC);
    pa_time_event* event = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
        {
            auto* d = static_cast<Deadline*>(data);
            d->passed = true;
            pa_threaded_mainloop_signal(d->loop, 0);
        },
        &deadline);
    while (!done() && !deadline.passed)
        pa_threaded_mainloop_wait(m_loop);
    api->time_free(event);
    return done();
}

bool PulseConnection::FinishLocked(pa_operation* operation, std::chrono::milliseconds timeout)
{
    if (operation == nullptr)
        return false;
    if (m_unanswered)
    {
        // Waiting again would only add another full deadline; the probe tells when it is worth it.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        SendProbeLocked();
        return false;
    }
    pa_operation_set_state_callback(
        operation,
        [](pa_operation*, void* loop)
        { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        m_loop);
    const bool finished = WaitLocked(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    if (!finished)
    {
        pa_operation_cancel(operation);
        // A context that failed meanwhile is a server gone, not one that hangs.
        if (m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            MarkUnansweredLocked();
    }
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return finished && done;
}

pa_context* PulseConnection::ContextLocked() const
{
    return m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY ? m_context : nullptr;
}

bool PulseConnection::IsUnanswered() const
{
    if (m_loop == nullptr)
        return false;
    Lock lock(*this);
    return m_unanswered;
}

std::string PulseConnection::LastError() const
{
    if (m_loop == nullptr)
        return "cannot start the sound server connection's thread";
    Lock lock(*this);
    return m_lastError;
}

std::string PulseConnection::ServerDescription() const
{
    if (m_loop == nullptr)
        return {};
    Lock lock(*this);
    // Returned by value, so the copy is made under the lock and a reconnection cannot change the
    // text while the caller reads it.
    return m_serverDescription;
}

bool PulseConnection::Connect(std::string& error, std::chrono::milliseconds timeout)
{
    if (m_loop == nullptr)
    {
        error = "cannot start the sound server connection's thread";
        return false;
    }
    Lock lock(*this);
    return ConnectLocked(error, timeout);
}

void PulseConnection::DropContextLocked()
{
    if (m_probe != nullptr)
    {
        pa_operation_cancel(m_probe);
        pa_operation_unref(m_probe);
        m_probe = nullptr;
    }
    m_unanswered = false;
    m_devicesLoaded = false;
    m_contextReady = false;
    for (int capture = 0; capture < 2; ++capture)
    {
        m_known[capture].clear();
        m_removed[capture].clear();
    }
    if (m_context == nullptr)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

bool PulseConnection::ConnectLocked(std::string& error, std::chrono::milliseconds timeout)
{
    if (m_connecting)
    {
        // Another thread is connecting (its waits let the lock go): its connection is ours too.
        if (!WaitLocked([this]() REQUIRES(m_mainloopLock) { return !m_connecting; }, timeout))
        {
            error = "the sound server did not answer within " + std::to_string(timeout.count()) + " ms";
            return false;
        }
    }
    if (ContextLocked() != nullptr)
        return true;
    m_connecting = true;
    const bool made = MakeContextLocked(error, timeout);
    m_connecting = false;
    SignalLocked();
    if (!made && m_everConnected)
    {
        // A server we had is still not there: it is looked for in the background.
        m_gone = true;
        WantReconnectionLocked();
    }
    return made;
}

bool PulseConnection::MakeContextLocked(std::string& error, std::chrono::milliseconds timeout)
{
    // A context that failed (the server went away) is not reused: a new one connects afresh.
    DropContextLocked();

    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kApplicationName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "tesmira-recording");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tesmira-recording");
    m_context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), kApplicationName, properties);
    pa_proplist_free(properties);
    if (m_context == nullptr)
    {
        error = "cannot make a sound server context";
        return false;
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context* context, void* data)
        {
            auto* self = static_cast<PulseConnection*>(data);
            self->OnMainloopThread();
            self->OnContextStateLocked(context);
            self->SignalLocked();
        },
        this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    {
        m_lastError = pa_strerror(pa_context_errno(m_context));
        error = "no sound server: " + m_lastError;
        DropContextLocked();
        return false;
    }
    const bool settled = WaitLocked(
        [this]() REQUIRES(m_mainloopLock)
        {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeout);
    if (!settled || pa_context_get_state(m_context) != PA_CONTEXT_READY)
    {
        m_lastError = settled ? pa_strerror(pa_context_errno(m_context))
                              : "no answer within " + std::to_string(timeout.count()) + " ms";
        error = settled ? "no sound server: " + m_lastError
                        : "the sound server did not answer within " + std::to_string(timeout.count()) + " ms";
        DropContextLocked();
        return false;
    }
    m_contextReady = true;

    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* data)
        {
            auto* self = static_cast<PulseConnection*>(data);
            self->OnMainloopThread();
            self->HeardFromServerLocked();
            self->OnServerEventLocked(type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK,
                                      type & PA_SUBSCRIPTION_EVENT_TYPE_MASK, index);
        },
        this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_CARD);
    // A subscription or a list the server leaves unanswered marks it as hanging (FinishLocked), which
    // the window is told of; the connection itself stands.
    (void)FinishLocked(pa_context_subscribe(m_context, mask, nullptr, nullptr), kRequestTimeout);
    // Subscribed first: a device added or changed while the lists are on their way is asked for again.
    (void)LoadDevicesLocked();

    // Without an answer the description stays empty; a context gone meanwhile is caught below.
    std::string description;
    (void)FinishLocked(pa_context_get_server_info(
                           m_context,
                           [](pa_context*, const pa_server_info* info, void* data)
                           {
                               if (info != nullptr)
                                   *static_cast<std::string*>(data) =
                                       std::string(info->server_name ? info->server_name : "unknown") + " " +
                                       (info->server_version ? info->server_version : "");
                           },
                           &description),
                       kRequestTimeout);
    if (ContextLocked() == nullptr)
    {
        // Gone again while it told us of itself.
        error = "no sound server: " + m_lastError;
        return false;
    }
    m_serverDescription = description;
    OutputDebugText(std::string("sound server: ") +
                    (m_everConnected ? "connected again to " : "connected to ") + description + "\n");
    const bool again = m_everConnected;
    m_everConnected = true;
    m_gone = false;
    m_lastError.clear();
    {
        platform::MutexLock wake(m_reconnectMutex);
        m_reconnectWanted = false;
    }
    m_reconnectWake.notify_all();
    // The lists and levels are the server's own again: whoever shows them looks once more.
    if (again && m_levelsChanged)
        m_levelsChanged();
    return true;
}

void PulseConnection::OnContextStateLocked(pa_context* context)
{
    // A context being made that fails is its maker's to report; one dropped on purpose calls no more.
    if (context != m_context || !m_contextReady || PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        return;
    ServerLostLocked(pa_strerror(pa_context_errno(context)));
}

void PulseConnection::ServerLostLocked(const std::string& why)
{
    OutputDebugText("sound server: gone (" + why + "); looking for it again in the background\n");
    m_contextReady = false;
    m_unanswered = false; // not a server that hangs: none at all
    m_devicesLoaded = false;
    for (int capture = 0; capture < 2; ++capture)
    {
        m_known[capture].clear();
        m_removed[capture].clear();
    }
    m_lastError = why;
    m_gone = true;
    WantReconnectionLocked();
    // Nothing is known of any device now: whoever shows a level looks again (and finds none).
    if (m_levelsChanged)
        m_levelsChanged();
}

void PulseConnection::WantReconnectionLocked()
{
    platform::MutexLock wake(m_reconnectMutex);
    if (m_reconnectEnd)
        return;
    m_reconnectWanted = true;
    if (!m_reconnectThread.joinable())
        m_reconnectThread = std::thread([this] { ReconnectLoop(); });
    m_reconnectWake.notify_all();
}

bool PulseConnection::ReconnectingLocked()
{
    platform::MutexLock wake(m_reconnectMutex);
    return m_reconnectWanted;
}

void PulseConnection::ReconnectLoop()
{
    platform::MutexLock wake(m_reconnectMutex);
    int attempt = 0;
    while (!m_reconnectEnd)
    {
        if (!m_reconnectWanted)
        {
            attempt = 0;
            m_reconnectWake.wait(wake.Native());
            continue;
        }
        const std::optional<std::chrono::milliseconds> delay = PulseReconnectDelay(attempt);
        if (!delay)
        {
            // Gone for good, it seems: the next request (a Record, a Play) tries once more itself.
            m_reconnectWanted = false;
            OutputDebugText("sound server: still gone after " + std::to_string(attempt) +
                            " attempts; no more in the background\n");
            continue;
        }
        if (m_reconnectWake.wait_for(wake.Native(), *delay,
                                     [this]() REQUIRES(m_reconnectMutex)
                                     { return m_reconnectEnd || !m_reconnectWanted; }))
            continue;
        ++attempt;
        // Never the other way round: the mainloop's callbacks take this mutex with the lock held.
        wake.Unlock();
        {
            Lock lock(*this);
            std::string error;
            // A failed attempt is retried after the next delay; the error is kept by LastError.
            if (ContextLocked() == nullptr)
                (void)ConnectLocked(error, kConnectTimeout);
        }
        wake.Lock();
    }
}

void PulseConnection::OnServerEventLocked(unsigned facility, unsigned kind, std::uint32_t index)
{
    const char* what = facility == PA_SUBSCRIPTION_EVENT_SOURCE ? "source"
                       : facility == PA_SUBSCRIPTION_EVENT_SINK ? "sink"
                                                                : "card";
    if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)
        OutputDebugText(std::string("sound server: ") + what + " #" + std::to_string(index) +
                        (kind == PA_SUBSCRIPTION_EVENT_NEW ? " added\n" : " removed\n"));
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SINK)
        return;
    const bool capture = facility == PA_SUBSCRIPTION_EVENT_SOURCE;
    if (kind != PA_SUBSCRIPTION_EVENT_REMOVE)
    {
        if (kind == PA_SUBSCRIPTION_EVENT_NEW)
            m_removed[capture].erase(index); // a server may give a new device a number used before
        AskDeviceLocked(capture, index);
        return;
    }
    m_known[capture].erase(index);
    m_removed[capture].insert(index);
    if (m_levelsChanged)
        m_levelsChanged();
    // A copy: a watcher may unregister itself while it hears of the removal.
    const std::set<PulseDeviceWatcher*> watchers = m_watchers;
    for (PulseDeviceWatcher* watcher : watchers)
        watcher->OnServerDeviceRemoved(capture, index);
}

void PulseConnection::AskDeviceLocked(bool capture, std::uint32_t index)
{
    if (ContextLocked() == nullptr)
        return;
    // The answer comes on this thread; a context dropped first cancels the request, and its callback
    // is not called then.
    pa_operation* operation = capture ? pa_context_get_source_info_by_index(
                                            m_context, index,
                                            [](pa_context*, const pa_source_info* info, int last, void* data)
                                            {
                                                auto* self = static_cast<PulseConnection*>(data);
                                                self->OnMainloopThread();
                                                if (last == 0 && info != nullptr)
                                                    self->KeepDeviceLocked(true, FromSource(*info));
                                            },
                                            this)
                                      : pa_context_get_sink_info_by_index(
                                            m_context, index,
                                            [](pa_context*, const pa_sink_info* info, int last, void* data)
                                            {
                                                auto* self = static_cast<PulseConnection*>(data);
                                                self->OnMainloopThread();
                                                if (last == 0 && info != nullptr)
                                                    self->KeepDeviceLocked(false, FromSink(*info));
                                            },
                                            this);
    if (operation != nullptr)
        pa_operation_unref(operation);
}

void PulseConnection::KeepDeviceLocked(bool capture, PulseDeviceInfo device)
{
    HeardFromServerLocked();
    if (m_removed[capture].count(device.index) != 0)
        return;
    m_known[capture][device.index] = std::move(device);
    if (m_levelsChanged)
        m_levelsChanged();
}

bool PulseConnection::LoadDevicesLocked()
{
    const ContextRef context(m_context);
    if (context.get() == nullptr)
        return false;
    std::vector<PulseDeviceInfo> sources;
    std::vector<PulseDeviceInfo> sinks;
    const bool listed =
        FinishLocked(pa_context_get_source_info_list(
                         context.get(),
                         [](pa_context*, const pa_source_info* info, int last, void* data)
                         {
                             if (last == 0 && info != nullptr)
                                 static_cast<std::vector<PulseDeviceInfo>*>(data)->push_back(
                                     FromSource(*info));
                         },
                         &sources),
                     kRequestTimeout) &&
        FinishLocked(pa_context_get_sink_info_list(
                         context.get(),
                         [](pa_context*, const pa_sink_info* info, int last, void* data)
                         {
                             if (last == 0 && info != nullptr)
                                 static_cast<std::vector<PulseDeviceInfo>*>(data)->push_back(FromSink(*info));
                         },
                         &sinks),
                     kRequestTimeout);
    // A reconnection while this waited has lists of its own.
    if (!listed || context.get() != m_context)
        return false;
    for (int capture = 0; capture < 2; ++capture)
    {
        // An answer to an event that came while the lists were on their way is newer than the list.
        std::map<std::uint32_t, PulseDeviceInfo> known;
        for (PulseDeviceInfo& device : capture ? sources : sinks)
            if (m_removed[capture].count(device.index) == 0)
                known.emplace(device.index, std::move(device));
        for (auto& [index, device] : m_known[capture])
            known.insert_or_assign(index, std::move(device));
        m_known[capture] = std::move(known);
    }
    m_devicesLoaded = true;
    return true;
}

bool PulseConnection::EnsureDevicesLocked()
{
    // While the background looks for a server that went away, nobody else waits for one.
    if (ContextLocked() == nullptr && ReconnectingLocked())
        return false;
    std::string error;
    if (!ConnectLocked(error, kRequestTimeout))
        return false;
    // Lists the connection could not load when it was made are asked for once more (not while the
    // server is taken to be hanging: that fails at once).
    return m_devicesLoaded || LoadDevicesLocked();
}

PulseDeviceInfo* PulseConnection::KnownDeviceLocked(bool capture, const std::string& name)
{
    if (!EnsureDevicesLocked())
        return nullptr;
    for (auto& [index, device] : m_known[capture])
        if (device.name == name)
            return &device;
    return nullptr;
}

bool PulseConnection::ListDevices(bool capture, std::vector<PulseDeviceInfo>& devices)
{
    if (m_loop == nullptr)
        return false;
    Lock lock(*this);
    if (!EnsureDevicesLocked())
        return false;
    devices.clear();
    for (const auto& [index, device] : m_known[capture])
        devices.push_back(device);
    return true;
}

std::optional<PulseDeviceInfo> PulseConnection::QueryDevice(bool capture, const std::string& name)
{
    if (m_loop == nullptr)
        return std::nullopt;
    Lock lock(*this);
    const PulseDeviceInfo* device = KnownDeviceLocked(capture, name);
    if (device == nullptr)
        return std::nullopt;
    return *device;
}

void PulseConnection::SourceLevelAnswered(pa_context*, int success, void* data)
{
    auto* self = static_cast<PulseConnection*>(data);
    self->OnMainloopThread();
    if (success == 0)
        self->LevelRefusedLocked(true);
}

void PulseConnection::SinkLevelAnswered(pa_context*, int success, void* data)
{
    auto* self = static_cast<PulseConnection*>(data);
    self->OnMainloopThread();
    if (success == 0)
        self->LevelRefusedLocked(false);
}

void PulseConnection::LevelRefusedLocked(bool capture)
{
    OutputDebugText(std::string("sound server: refused a level of a ") + (capture ? "source" : "sink") +
                    "\n");
    // The level taken as known when it was sent is not the device's: what the server has is asked for
    // again (a refused request changes nothing, so no event would bring it).
    std::vector<std::uint32_t> indexes;
    for (const auto& [index, device] : m_known[capture])
        indexes.push_back(index);
    for (std::uint32_t index : indexes)
        AskDeviceLocked(capture, index);
}

bool PulseConnection::SetVolume(bool capture, const std::string& name,
                                const std::vector<std::uint32_t>& volumes)
{
    if (m_loop == nullptr || volumes.empty() || volumes.size() > PA_CHANNELS_MAX)
        return false;
    Lock lock(*this);
    PulseDeviceInfo* device = KnownDeviceLocked(capture, name);
    if (device == nullptr)
        return false;
    pa_cvolume volume{};
    volume.channels = static_cast<std::uint8_t>(volumes.size());
    for (std::size_t c = 0; c < volumes.size(); ++c)
        volume.values[c] = volumes[c];
    pa_operation* operation = capture ? pa_context_set_source_volume_by_name(m_context, name.c_str(), &volume,
                                                                             SourceLevelAnswered, this)
                                      : pa_context_set_sink_volume_by_name(m_context, name.c_str(), &volume,
                                                                           SinkLevelAnswered, this);
    if (operation == nullptr)
        return false;
    pa_operation_unref(operation);
    device->volume = volumes;
    return true;
}

bool PulseConnection::SetMute(bool capture, const std::string& name, bool mute)
{
    if (m_loop == nullptr)
        return false;
    Lock lock(*this);
    PulseDeviceInfo* device = KnownDeviceLocked(capture, name);
    if (device == nullptr)
        return false;
    pa_operation* operation = capture
                                  ? pa_context_set_source_mute_by_name(m_context, name.c_str(), mute ? 1 : 0,
                                                                       SourceLevelAnswered, this)
                                  : pa_context_set_sink_mute_by_name(m_context, name.c_str(), mute ? 1 : 0,
                                                                     SinkLevelAnswered, this);
    if (operation == nullptr)
        return false;
    pa_operation_unref(operation);
    device->muted = mute;
    return true;
}

void PulseConnection::SetLevelsChangedCallback(std::function<void()> changed)
{
    if (m_loop == nullptr)
        return;
    // Under the lock: the mainloop thread calls the function only while it holds the lock.
    Lock lock(*this);
    m_levelsChanged = std::move(changed);
}

// Watchers are not owned: each must be unregistered before it is destroyed, or a removal event
// would call through a dangling pointer. Registering one twice has no further effect.
void PulseConnection::WatchLocked(PulseDeviceWatcher* watcher)
{
    m_watchers.insert(watcher);
}

// Removing a watcher that is not registered does nothing.
void PulseConnection::UnwatchLocked(PulseDeviceWatcher* watcher)
{
    m_watchers.erase(watcher);
}

} // namespace tesmira::platform
