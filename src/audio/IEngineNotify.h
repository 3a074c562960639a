#pragma once
// How the audio threads reach the main window: the two posted window messages, as an interface, so
// the engine and its tests need no GUI. Both calls are posts: an implementation hands the notice to
// the window's thread (or records it) and returns at once; it must never wait for the window, which
// may at that moment be waiting in the engine's Stop for this very thread.

#include "audio/BlockSize.h"

#include <cstdint>
#include <vector>

namespace tesmira::audio
{

// The stop request's wParam: why a thread asks the window to stop.
inline constexpr int kStopRequestPlayback = 0; // playback device failed to open or went away, or the file ended
inline constexpr int kStopRequestCapture = 1;  // capture device failed to open, to queue or to deliver, or the file failed

// A block has been recorded or played. The notice carries its own copy of the block's bytes, so the
// window never reads a buffer that the thread is already rewriting with the next block.
struct BlockArrivedNotice
{
    // The block's sample bytes: 16-bit little-endian for a recording; for a playback the file's own
    // bytes, or the 16-bit values of its samples when they are wider (24- and 32-bit files), which is
    // what the view draws.
    std::vector<std::uint8_t> bytes;
    float elapsedSeconds = 0.0f;     // the engine's elapsed seconds right after this block

    // The message's lParam: bytes in the block.
    int ByteCount() const { return static_cast<int>(bytes.size()); }
};

class IEngineNotify
{
public:
    virtual ~IEngineNotify() = default;
    // The stop request (kStopRequestMessage). The window stops the transport as if Stop were pressed.
    virtual void PostStopRequest(int wParam) = 0;
    // The block-arrived notice (kBlockArrivedMessage), once per block.
    virtual void PostBlockArrived(BlockArrivedNotice notice) = 0;
    // The thread of a run has done all its work and is about to end: a recording's file is finished
    // (its last sound, its sizes and its sync to disk), its reports are kept. The last post of a run.
    virtual void PostRunEnded() {}
};

} // namespace tesmira::audio
