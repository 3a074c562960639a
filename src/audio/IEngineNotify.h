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

// A block has been recorded or played. The notice carries its own copy of the block's bytes, so the
// window never reads a buffer that the thread is already rewriting with the next block.
struct BlockArrivedNotice
{
    // The block's sample bytes: 16-bit little-endian for a recording; for a playback the file's own
    // bytes, or the 16-bit values of its samples when they are wider (24- and 32-bit files), which is
    // what the view draws.
    std::vector<std::uint8_t> bytes;
    float elapsedSeconds = 0.0f; // the engine's elapsed seconds right after this block

    // The message's lParam: bytes in the block.
    int ByteCount() const { return static_cast<int>(bytes.size()); }
};

class IEngineNotify
{
public:
    virtual ~IEngineNotify() = default;
    // The stop request: a device failed to open, to queue, to deliver or went away, the file failed,
    // or the playback reached its end. The window stops the transport as if Stop were pressed.
    virtual void PostStopRequest() = 0;
    // The block-arrived notice, once per block.
    virtual void PostBlockArrived(BlockArrivedNotice notice) = 0;
    // The thread of a run has done all its work and is about to end: a recording's file is finished
    // (its last sound, its sizes and its sync to disk), its reports are kept. The last post of a run.
    virtual void PostRunEnded() {}
};

} // namespace tesmira::audio
