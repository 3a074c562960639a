#pragma once
// One stream of ours on the sound server, record or playback, made and taken down the same way for
// every device that has one: the stream in its layout (PulseStreamMapping), its callbacks handed on
// to the device that owns it, connected to one source or sink, and waited for until the server has
// set it up there. A record stream starts corked: its device uncorks it at Start.
//
// The stream never moves: a device that goes away is a lost device, never a silent move to another
// microphone or loudspeaker. It asks the server to run its device at the latency its buffer asks
// for (ADJUST_LATENCY), so the fragments come as the layout says.

#include "platform/ThreadSafety.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseStreamMapping.h"

#include <chrono>
#include <string>

struct pa_context;
struct pa_stream;

namespace tesmira::platform
{

// What a stream tells the device that owns it: on the mainloop thread, the lock held.
class PulseStreamEvents
{
public:
    // The stream is no longer good: the server ended it (its device went away and it may not move),
    // or, with `serverGone`, the server itself went away.
    virtual void OnStreamFailed(bool serverGone) = 0;
    // A record stream: the server sent sound.
    virtual void OnStreamReadable() {}
    // A record stream: the server suspended or resumed its source.
    virtual void OnStreamSuspended(bool /*suspended*/) {}
    // A playback stream: the server asks for sound.
    virtual void OnStreamWritable() {}

protected:
    ~PulseStreamEvents() = default;
};

class PulseServerStream
{
public:
    // Setting a stream up on its device takes the server longer than a plain question; it is waited
    // for on the audio threads, never on the window's.
    static constexpr std::chrono::milliseconds kOpenTimeout{1500};

    struct Request
    {
        const char* name = ""; // what the server shows for the stream ("Recording")
        std::string device;    // the source (capture) or sink, by its server name
        bool capture = true;
        PulseStreamLayout layout;
    };

    // Where an open ended. Whatever failed, the reason is in the open's `error` and nothing of the
    // stream is left.
    enum class OpenResult
    {
        Ready,
        // The server refused the connect request itself: the reason is libpulse's alone, without
        // the device's name.
        ConnectRefused,
        // The layout refused, the stream not made, or the server did not set it up (the reason then
        // begins with the device's name).
        Failed,
    };

    PulseServerStream() = default;
    ~PulseServerStream();
    PulseServerStream(const PulseServerStream&) = delete;
    PulseServerStream& operator=(const PulseServerStream&) = delete;

    // Lock held: makes the stream on `context` as `request` says, with `events` told of it from now
    // until CloseLocked, and waits (kOpenTimeout) until the server has set it up. A server that never
    // answers is taken to be hanging (PulseConnection::LeftUnansweredLocked). Not open before.
    [[nodiscard]] OpenResult OpenLocked(PulseConnection& connection, pa_context* context,
                                        const Request& request, PulseStreamEvents& events, std::string& error)
        REQUIRES(connection.Mainloop());
    // Lock held: the callbacks off (none runs once this returns), the stream disconnected and let go.
    // Nothing when not open.
    void CloseLocked(PulseConnection& connection) REQUIRES(connection.Mainloop());

    // The stream while open, else null.
    pa_stream* Get() const { return m_stream; }

private:
    // Lock held: the callbacks hooked, the connect request sent; false when the server refused it.
    [[nodiscard]] bool HookAndConnect(const Request& request);

    pa_stream* m_stream = nullptr;
    PulseConnection* m_connection = nullptr; // the stream's callbacks' connection
    PulseStreamEvents* m_events = nullptr;
};

} // namespace tesmira::platform
