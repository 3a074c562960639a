#pragma once
// What the transport needs of the audio engine. The window's ui::CEngineLink puts it over
// CRecUtilAudio; tests fake it.

#include "audio/CUnansweredTake.h"
#include "audio/IEngineNotify.h"
#include "platform/TransportStateType.h"

#include <optional>

namespace tesmira::transport
{

class ITransportEngine
{
public:
    virtual ~ITransportEngine() = default;

    // Starts the thread for the state copy just set (1 recording, 2 playback); the threads' two
    // messages go to `window`. False when the start failed (the engine has shown why).
    [[nodiscard]] virtual bool Start(audio::IEngineNotify* window) = 0;
    // Stops whichever thread runs, waiting a bounded time for it; a recording's file is finished.
    // What the thread had to tell the user is kept for ShowReports.
    virtual void Stop() = 0;
    // Asks the running thread to stop without waiting for it; the thread's last post (the run's end)
    // follows once its work is done, a recording's file finished.
    virtual void RequestStop() = 0;
    // True when no thread of the transport runs any more (Stop then returns at once).
    [[nodiscard]] virtual bool HasStopped() const = 0;
    // Shows what the thread reported when its run ended (a device that went away, sound the disk
    // could not take), once the window is back in Ready.
    virtual void ShowReports() = 0;
    // False when the recording the last Stop ended took no sound (its device could not be opened or
    // never delivered, its file could not be cut): there is no new recording to ask about.
    [[nodiscard]] virtual bool RecordingMade() const = 0;
    // The take in the recording file that the user has not answered for (saved or let go), if any:
    // it must not be overwritten unasked.
    virtual std::optional<audio::TakeLook> UnansweredTake() = 0;
    // The user answered for the take, or it held no sound: Record may reuse its file.
    virtual void AnswerTake() = 0;
    // The copy of the transport state that the threads poll.
    virtual void SetTransportStateCopy(platform::TransportState state) = 0;
    virtual float ElapsedSeconds() const = 0;
    virtual void SetElapsedSeconds(float seconds) = 0;
};

} // namespace tesmira::transport
