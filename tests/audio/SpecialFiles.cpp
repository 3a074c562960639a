/*
 * Makes the special files the tests hand to the program, and keeps a FIFO from blocking a test for
 * good. The socket is created, bound and set listening in one constructor, and its descriptor is
 * closed with the object. The guard runs a thread that shares two atomic flags with its owner: one
 * asks the thread to end, the other records that a reader had to be freed.
 */
#include "SpecialFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tesmira::test
{

void MakeFifo(const std::filesystem::path& path)
{
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
}

BoundSocket::BoundSocket(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The name is copied with its terminating zero, so a name exactly as long as the field is
    // already too long.
    if (name.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + name);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 1) != 0)
        throw std::runtime_error("socket " + name + ": " + std::strerror(errno));
}

BoundSocket::~BoundSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FifoHangGuard::FifoHangGuard(std::filesystem::path fifo, std::chrono::milliseconds grace)
    : m_fifo(std::move(fifo))
{
    m_thread = std::thread(
        [this, grace]
        {
            const auto deadline = std::chrono::steady_clock::now() + grace;
            while (!m_stop.load())
            {
                // Once past the deadline this is tried again every 20 ms until the guard is
                // destroyed, so a reader that opens the FIFO later is freed too.
                if (std::chrono::steady_clock::now() >= deadline)
                {
                    // Succeeds only while someone has the FIFO open for reading.
                    const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    // A non-blocking open for writing fails at once when nobody reads, so reaching
                    // this branch proves there was a reader.
                    if (fd >= 0)
                    {
                        m_rescued.store(true);
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
}

FifoHangGuard::~FifoHangGuard()
{
    // The flag must be set before the join, or the thread would loop forever. The join then keeps
    // the members alive until the thread has stopped using them, which can take one 20 ms sleep.
    m_stop.store(true);
    m_thread.join();
}

} // namespace tesmira::test
