#pragma once
// Files that are not regular files, for the tests of what the program does when it is given one
// to read or to replace: a FIFO, a listening socket, and a guard that frees whoever hangs on
// opening a FIFO, so a test of a hang fails in seconds instead of holding the suite.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace tesmira::test
{

void MakeFifo(const std::filesystem::path& path);

// A Unix socket bound to a path (and listening) for its lifetime.
class BoundSocket
{
public:
    explicit BoundSocket(const std::filesystem::path& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int m_fd = -1;
};

// After `grace`, keeps opening the FIFO for writing (without waiting) and closing it again, which
// lets an open for reading that waits for a writer return, and a read that waits see the end of the
// file. Rescued() tells whether that was needed, that is, whether anything opened the FIFO for
// reading and was still holding it after `grace`.
class FifoHangGuard
{
public:
    FifoHangGuard(std::filesystem::path fifo, std::chrono::milliseconds grace);
    ~FifoHangGuard();
    FifoHangGuard(const FifoHangGuard&) = delete;
    FifoHangGuard& operator=(const FifoHangGuard&) = delete;

    bool Rescued() const { return m_rescued.load(); }

private:
    std::filesystem::path m_fifo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

} // namespace tesmira::test
