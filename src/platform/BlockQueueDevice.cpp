#include "BlockQueueDevice.h"

#include <algorithm>

namespace tesmira::platform
{

BlockQueueDevice::BlockQueueDevice(Direction direction, const WaveDeviceFormat& format,
                                   AutoResetEvent& completion)
    : m_direction(direction), m_format(format), m_completion(completion)
{
}

// The backend's part of the object is already destroyed here, so its own destructor must have
// stopped the thread; this call then finds nothing to join.
BlockQueueDevice::~BlockQueueDevice()
{
    StopDeviceThread();
}

void BlockQueueDevice::StartDeviceThread()
{
    m_thread = std::thread([this] { ThreadMain(); });
}

void BlockQueueDevice::StopDeviceThread()
{
    if (!m_thread.joinable())
        return;
    // The thread ends whichever way its last reset went; a device being destroyed has no one to tell.
    (void)SendCommand(Command::Quit);
    m_thread.join();
}

void BlockQueueDevice::WakeDeviceThread()
{
    // Taken and let go so the device thread is either before its look at DeviceGone or already
    // waiting: the notification cannot fall between the two.
    {
        platform::MutexLock lock(m_mutex);
    }
    m_cv.notify_all();
}

bool BlockQueueDevice::Prepare(WaveBlockHeader& header)
{
    platform::MutexLock lock(m_mutex);
    if (m_bClosed)
        return false;
    header.dwFlags.fetch_or(kWaveHeaderPrepared, std::memory_order_acq_rel);
    return true;
}

bool BlockQueueDevice::Unprepare(WaveBlockHeader& header)
{
    platform::MutexLock lock(m_mutex);
    if (m_bClosed || header.IsInQueue())
        return false;
    header.dwFlags.fetch_and(~kWaveHeaderPrepared, std::memory_order_acq_rel);
    return true;
}

bool BlockQueueDevice::Queue(WaveBlockHeader& header)
{
    {
        platform::MutexLock lock(m_mutex);
        if (m_bClosed || m_bLost || !header.IsPrepared() || header.IsInQueue() || !AcceptsBlock())
            return false;
        header.dwBytesRecorded.store(0, std::memory_order_relaxed);
        std::uint32_t flags = header.dwFlags.load(std::memory_order_relaxed);
        header.dwFlags.store((flags & ~kWaveHeaderDone) | kWaveHeaderInQueue, std::memory_order_release);
        m_queue.push_back(&header);
        m_bWrittenSinceReset = true;
    }
    // Sound moved on the backend's thread takes the block without the device thread, which sleeps on.
    if (MovedByBackend())
        OnBlocksWanted();
    else
        m_cv.notify_all();
    return true;
}

bool BlockQueueDevice::Start()
{
    if (m_direction == Direction::Playback)
    {
        platform::MutexLock lock(m_mutex);
        return !m_bLost && !m_bClosed;
    }
    return SendCommand(Command::Start);
}

bool BlockQueueDevice::Stop()
{
    if (m_direction == Direction::Playback)
    {
        platform::MutexLock lock(m_mutex);
        return !m_bClosed;
    }
    return SendCommand(Command::Stop);
}

bool BlockQueueDevice::Reset()
{
    return SendCommand(Command::Reset);
}

bool BlockQueueDevice::Close()
{
    {
        platform::MutexLock lock(m_mutex);
        if (m_bClosed || !m_queue.empty())
            return false;
    }
    bool closed = SendCommand(Command::Close);
    if (m_thread.joinable())
        m_thread.join();
    return closed;
}

bool BlockQueueDevice::IsLost() const
{
    platform::MutexLock lock(m_mutex);
    return m_bLost;
}

bool BlockQueueDevice::HasPlayedOut()
{
    {
        platform::MutexLock lock(m_mutex);
        if (m_direction == Direction::Capture || m_bLost || m_bClosed || !m_bWrittenSinceReset)
            return true;
        if (!m_queue.empty())
            return false;
    }
    return SendCommand(Command::PlayedOut);
}

bool BlockQueueDevice::SendCommand(Command command)
{
    platform::MutexLock lock(m_mutex);
    if (m_bClosed)
        return false;
    m_cv.wait(lock.Native(), [this]() REQUIRES(m_mutex) { return m_pending == Command::None || m_bClosed; });
    if (m_bClosed)
        return false;
    m_pending = command;
    m_bCommandWaiting.store(true, std::memory_order_release);
    const std::uint64_t serial = m_nCommandSerial;
    m_cv.notify_all();
    lock.Unlock();
    InterruptTransfer();
    lock.Lock();
    m_cv.wait(lock.Native(), [&]() REQUIRES(m_mutex) { return m_nCommandSerial != serial; });
    return m_bCommandResult;
}

bool BlockQueueDevice::RunHook(Command command)
{
    switch (command)
    {
    case Command::Start:
        return OnStart();
    case Command::Stop:
        return OnStop();
    case Command::Reset:
    case Command::Quit:
        return OnReset();
    case Command::Close:
    {
        bool playOut;
        {
            platform::MutexLock lock(m_mutex);
            playOut = m_direction == Direction::Playback && m_bWrittenSinceReset && !m_bLost;
        }
        return OnClose(playOut);
    }
    case Command::PlayedOut:
        return OnPlayedOut();
    case Command::None:
        break;
    }
    return true;
}

void BlockQueueDevice::ApplyCommand(Command command)
{
    switch (command)
    {
    case Command::Start:
        m_bRunning = true;
        break;
    case Command::Stop:
        m_bRunning = false;
        // The block being filled comes back with what it holds.
        if (!m_queue.empty() && m_nFrontOffset > 0)
            CompleteFront(true);
        break;
    case Command::Reset:
    case Command::Quit:
        m_bRunning = false;
        m_bWrittenSinceReset = false;
        CompleteAll();
        break;
    case Command::Close:
    case Command::PlayedOut:
    case Command::None:
        break;
    }
    if (command == Command::Close || command == Command::Quit)
        m_bClosed = true;
}

void BlockQueueDevice::ThreadMain()
{
    platform::MutexLock lock(m_mutex);
    for (;;)
    {
        if (m_pending != Command::None)
        {
            const Command command = m_pending;
            m_bCommandWaiting.store(false, std::memory_order_release);
            const bool lost = m_bLost;
            bool signal = TakeCompletionSignal();
            lock.Unlock();
            if (signal)
                m_completion.Set();
            // A lost device is not asked to do anything more; its blocks are still handed back, and
            // it has nothing left to play out.
            bool result;
            if (lost && command == Command::PlayedOut)
                result = true;
            else if (lost && command != Command::Close && command != Command::Quit &&
                     command != Command::Reset)
                result = false;
            else
                result = RunHook(command);
            lock.Lock();
            if (lost && command == Command::Reset)
                result = true;
            ApplyCommand(command);
            // A block a command finished is signalled before the command counts as done.
            signal = TakeCompletionSignal();
            if (signal)
            {
                lock.Unlock();
                m_completion.Set();
                lock.Lock();
            }
            m_bCommandResult = result;
            m_pending = Command::None;
            ++m_nCommandSerial;
            m_cv.notify_all();
            if (command == Command::Close || command == Command::Quit)
                return;
            if (MovedByBackend())
            {
                // A start lets what the backend kept over a pause go into the blocks; after a reset
                // the next blocks may be played.
                lock.Unlock();
                OnBlocksWanted();
                lock.Lock();
            }
            continue;
        }

        if (MovedByBackend())
        {
            // A capture's backend says it is gone once everything it kept went into the blocks; a
            // playback's blocks come back at once.
            if ((m_bRunning || m_direction == Direction::Playback) && !m_bLost && DeviceGone())
            {
                m_bLost = true;
                if (m_direction == Direction::Playback)
                    CompleteAll();
                m_completion.Set();
                continue;
            }
            const std::chrono::milliseconds tick = ArrivalTick();
            if (tick.count() <= 0)
            {
                m_cv.wait(lock.Native());
                continue;
            }
            m_cv.wait_for(lock.Native(), tick);
            if (m_pending != Command::None)
                continue;
            lock.Unlock();
            OnBlocksWanted();
            lock.Lock();
            continue;
        }

        const bool canMove =
            !m_bLost && !m_bStalled && !m_queue.empty() && (m_direction == Direction::Playback || m_bRunning);
        if (!canMove)
        {
            // A playback device whose blocks have all gone to it learns of its loss here: nobody
            // waits for it to play more, and the next block is refused.
            if (!m_bLost && m_direction == Direction::Playback && m_queue.empty() && DeviceGone())
            {
                m_bLost = true;
                m_completion.Set();
                continue;
            }
            // Nothing more is finished before the thread sleeps: what is finished is signalled now.
            if (m_nUnsignalled > 0)
                m_bCompletionPending = true;
            if (TakeCompletionSignal())
            {
                lock.Unlock();
                m_completion.Set();
                lock.Lock();
                continue;
            }
            m_cv.wait(lock.Native());
            continue;
        }

        WaveBlockHeader* header = m_queue.front();
        const std::size_t frameBytes = m_format.FrameBytes();
        const std::size_t usable = header->dwBufferLength - header->dwBufferLength % frameBytes;
        if (m_nFrontOffset >= usable)
        {
            CompleteFront();
            continue;
        }
        char* data = header->pData + m_nFrontOffset;
        const std::size_t remaining = usable - m_nFrontOffset;
        m_nBytesBeforeSignal = remaining;
        if (m_direction == Direction::Capture && m_nCompleted > 0)
        {
            // A signal still pending goes out before this transfer: its blocks count as signalled.
            const std::size_t unsignalled = m_bCompletionPending ? 0 : m_nUnsignalled;
            const std::size_t blocks =
                kCaptureBlocksPerSignal - std::min(unsignalled, kCaptureBlocksPerSignal - 1);
            for (std::size_t i = 1; i < blocks && i < m_queue.size(); ++i)
                m_nBytesBeforeSignal += m_queue[i]->dwBufferLength - m_queue[i]->dwBufferLength % frameBytes;
        }
        const bool signal = TakeCompletionSignal();
        lock.Unlock();
        if (signal)
            m_completion.Set();
        std::size_t moved = 0;
        const TransferResult result = Transfer(data, remaining, moved);
        lock.Lock();

        // Only this thread removes blocks from the queue, so the front is still `header`.
        m_nFrontOffset += std::min(moved, remaining);
        if (result == TransferResult::Lost)
        {
            m_bLost = true;
            if (m_direction == Direction::Playback)
                CompleteAll();
            // Wakes a thread waiting for its next block, so it learns of the loss at once.
            m_completion.Set();
            continue;
        }
        if (result == TransferResult::Stalled)
            m_bStalled = true;
        if (m_nFrontOffset >= usable)
            CompleteFront();
    }
}

void BlockQueueDevice::CompleteFront(bool signalNow)
{
    WaveBlockHeader* header = m_queue.front();
    m_queue.pop_front();
    header->dwBytesRecorded.store(static_cast<std::uint32_t>(m_direction == Direction::Capture
                                                                 ? m_nFrontOffset
                                                                 : header->dwBufferLength),
                                  std::memory_order_relaxed);
    const std::uint32_t flags = header->dwFlags.load(std::memory_order_relaxed);
    header->dwFlags.store((flags & ~kWaveHeaderInQueue) | kWaveHeaderDone, std::memory_order_release);
    m_nFrontOffset = 0;
    ++m_nCompleted;
    ++m_nUnsignalled;
    // Signalled once the device's lock is let go (TakeCompletionSignal): the thread that wakes takes
    // that lock at once to hand the block back, and would only go to sleep again on it.
    if (signalNow || m_direction == Direction::Playback || m_nCompleted == 1 ||
        m_nUnsignalled >= kCaptureBlocksPerSignal || m_queue.empty())
        m_bCompletionPending = true;
}

void BlockQueueDevice::PlayRequested(const std::function<std::size_t(const char*, std::size_t)>& put)
{
    bool signal;
    {
        platform::MutexLock lock(m_mutex);
        if (m_bClosed || m_bLost || m_pending == Command::Reset || m_pending == Command::Close ||
            m_pending == Command::Quit)
            return;
        MoveThroughQueue([&put](char* data, std::size_t bytes) { return put(data, bytes); });
        if (DeviceGone())
        {
            m_bLost = true;
            CompleteAll();
            m_bCompletionPending = true;
        }
        signal = TakeCompletionSignal();
    }
    if (signal)
        m_completion.Set();
}

void BlockQueueDevice::MoveThroughQueue(const std::function<std::size_t(char*, std::size_t)>& move)
{
    const std::size_t frameBytes = m_format.FrameBytes();
    while (!m_queue.empty())
    {
        WaveBlockHeader* header = m_queue.front();
        const std::size_t usable = header->dwBufferLength - header->dwBufferLength % frameBytes;
        if (m_nFrontOffset < usable)
        {
            const std::size_t remaining = usable - m_nFrontOffset;
            m_nFrontOffset += std::min(move(header->pData + m_nFrontOffset, remaining), remaining);
            if (m_nFrontOffset < usable)
                return;
        }
        CompleteFront();
    }
}

bool BlockQueueDevice::TakeCompletionSignal()
{
    if (!m_bCompletionPending)
        return false;
    m_bCompletionPending = false;
    m_nUnsignalled = 0;
    return true;
}

void BlockQueueDevice::FillArrived(const std::function<std::size_t(char*, std::size_t)>& take)
{
    bool signal;
    {
        platform::MutexLock lock(m_mutex);
        if (m_bClosed || m_bLost || !m_bRunning)
            return;
        MoveThroughQueue(take);
        if (DeviceGone())
        {
            m_bLost = true;
            // Wakes a thread waiting for its next block, so it learns of the loss at once.
            m_bCompletionPending = true;
        }
        signal = TakeCompletionSignal();
    }
    if (signal)
        m_completion.Set();
}

void BlockQueueDevice::CompleteAll()
{
    const bool any = !m_queue.empty();
    while (!m_queue.empty())
    {
        WaveBlockHeader* header = m_queue.front();
        m_queue.pop_front();
        header->dwBytesRecorded.store(
            static_cast<std::uint32_t>(m_direction == Direction::Capture ? m_nFrontOffset : 0),
            std::memory_order_relaxed);
        const std::uint32_t flags = header->dwFlags.load(std::memory_order_relaxed);
        header->dwFlags.store((flags & ~kWaveHeaderInQueue) | kWaveHeaderDone, std::memory_order_release);
        m_nFrontOffset = 0;
    }
    if (any || m_nUnsignalled > 0)
    {
        m_nUnsignalled = 0;
        m_bCompletionPending = false;
        m_completion.Set();
    }
}

} // namespace tesmira::platform
