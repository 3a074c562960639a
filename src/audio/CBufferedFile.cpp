#include "CBufferedFile.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::audio
{

// At least one byte: with an empty buffer, Write would flush and copy nothing forever, and Read
// would take a zero-length pread for the end of the file.
CBufferedFile::CBufferedFile(std::size_t bufferBytes) : m_buffer(std::max<std::size_t>(bufferBytes, 1)) {}

CBufferedFile::~CBufferedFile()
{
    // The result is lost here, so an owner that must know whether the data was stored calls Close
    // itself first.
    Close();
}

// Returns false so callers can write "return Fail(...)". An error of 0 becomes EIO, because 0 in
// m_lastErrno means that nothing has failed.
bool CBufferedFile::Fail(int error)
{
    m_lastErrno = error != 0 ? error : EIO;
    return false;
}

// From here on this object owns the descriptor and Close closes it. Reading starts at offset 0,
// wherever the descriptor's own position stands.
bool CBufferedFile::AdoptForReading(int fd)
{
    Close();
    m_lastErrno = 0;
    if (fd < 0)
        return Fail(EBADF);
    m_fd = fd;
    m_writing = false;
    m_bufferUsed = m_bufferOffset = 0;
    m_bufferStart = 0;
    return true;
}

bool CBufferedFile::OpenForWriting(const std::string& path)
{
    Close();
    m_lastErrno = 0;
    m_bNotRegular = false;
    m_bCreatedHere = false;
    // What is there is looked at before it is opened: opening a device or a pipe for writing can
    // already act on it (a pipe without a reader would even hold the caller until one comes).
    m_bLink = false;
    platform::FileType found = platform::FileType::Regular;
    if (platform::ExistsAsNonRegularFile(path, found))
    {
        m_bNotRegular = true;
        return Fail(found == platform::FileType::Directory ? EISDIR : EINVAL);
    }
    // A symbolic link in the file's place is never written through: it may lead anywhere (planted in
    // a shared folder, or left by a sync tool), and the file it leads to would be cut and overwritten.
    // The one link followed is the system's own name of a descriptor this process holds
    // (PendingFile::OpenPath), which nobody else can put there.
    const int noFollow = path.rfind("/proc/self/fd/", 0) == 0 ? 0 : O_NOFOLLOW;
    struct stat named
    {
    };
    if (noFollow != 0 && ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
    {
        m_bLink = true;
        return Fail(ELOOP);
    }
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | noFollow, 0666);
    if (fd < 0 && errno == EEXIST)
    {
        created = false;
        // O_NONBLOCK: something swapped in for the file since the look must not hold us either.
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow);
        if (fd < 0 && (errno == ENXIO || errno == EISDIR))
            m_bNotRegular = true;
        if (fd < 0 && errno == ELOOP && noFollow != 0)
            m_bLink = true;
    }
    if (fd < 0)
        return Fail(errno);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        const int error = errno;
        ::close(fd);
        m_bNotRegular = true;
        return Fail(error != 0 ? error : EINVAL);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        if (created)
            ::unlink(path.c_str());
        ::close(fd);
        return Fail(error);
    }
    m_fd = fd;
    m_writing = true;
    m_bCreatedHere = created;
    m_path = path;
    m_bufferUsed = m_bufferOffset = 0;
    m_bufferStart = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool CBufferedFile::Truncate(std::uint64_t length)
{
    if (m_fd < 0 || !m_writing)
        return Fail(EBADF);
    // off_t is signed, so a larger length would turn negative in the cast.
    if (length > static_cast<std::uint64_t>(INT64_MAX))
        return Fail(EINVAL);
    int result;
    do
        result = ::ftruncate(m_fd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return Fail(errno);
    // The next Write continues at the new end. A stored error is not cleared, so after a failed
    // write the file can still be cut but not appended to.
    m_bufferUsed = 0;
    m_bufferStart = length;
    return true;
}

bool CBufferedFile::Close()
{
    if (m_fd < 0)
        return true;
    bool ok = true;
    if (m_writing)
    {
        // A failed flush does not end the work: the descriptor is still synced and closed, and the
        // first error stays in m_lastErrno because later ones are recorded only while ok is true.
        ok = Flush();
        // A file system that accepts writes into its cache may still fail to store them (a full
        // disk seen late, a network share): only the sync tells.
        if (::fdatasync(m_fd) != 0 && ok)
            ok = Fail(errno);
    }
    if (::close(m_fd) != 0 && ok)
        ok = Fail(errno);
    m_fd = -1;
    m_bCreatedHere = false;
    m_bufferUsed = m_bufferOffset = 0;
    m_bufferStart = 0;
    return ok;
}

void CBufferedFile::Discard()
{
    if (m_fd < 0)
        return;
    if (m_writing && m_bCreatedHere)
    {
        // Only the file this object made, and only while it is still empty and still under its name.
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(m_fd, &opened) == 0 && opened.st_size == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlink(m_path.c_str());
    }
    ::close(m_fd);
    m_fd = -1;
    m_bCreatedHere = false;
    m_bufferUsed = m_bufferOffset = 0;
    m_bufferStart = 0;
}

std::size_t CBufferedFile::Read(void* out, std::size_t bytes)
{
    // Returns 0 without storing an error, so here LastErrno() does not tell misuse from the end of
    // the file.
    if (m_fd < 0 || m_writing)
        return 0;
    auto* target = static_cast<std::uint8_t*>(out);
    std::size_t copied = 0;
    while (copied < bytes)
    {
        if (m_bufferOffset == m_bufferUsed)
        {
            // The window moves on by what was used up: after 4096 bytes from offset 0, the next
            // pread starts at 4096. At the end of the file it stays empty, so a later Read asks
            // the system again.
            m_bufferStart += m_bufferUsed;
            m_bufferUsed = m_bufferOffset = 0;
            ssize_t got;
            do
                got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), static_cast<off_t>(m_bufferStart));
            while (got < 0 && errno == EINTR);
            if (got < 0)
            {
                Fail(errno);
                break;
            }
            if (got == 0)
                break;
            m_bufferUsed = static_cast<std::size_t>(got);
        }
        const std::size_t take = std::min(bytes - copied, m_bufferUsed - m_bufferOffset);
        std::memcpy(target + copied, m_buffer.data() + m_bufferOffset, take);
        m_bufferOffset += take;
        copied += take;
    }
    return copied;
}

bool CBufferedFile::Seek(std::uint64_t offset)
{
    if (m_fd < 0 || m_writing)
        return Fail(EBADF);
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return Fail(EINVAL);
    // A move inside the buffered range keeps the buffer.
    if (offset >= m_bufferStart && offset <= m_bufferStart + m_bufferUsed)
    {
        // With 1000 bytes buffered from offset 4096, offsets 4096 to 5096 keep the buffer; 5096
        // leaves it used up, so the next Read refills from there.
        m_bufferOffset = static_cast<std::size_t>(offset - m_bufferStart);
        return true;
    }
    m_bufferStart = offset;
    m_bufferUsed = m_bufferOffset = 0;
    return true;
}

void CBufferedFile::DropBuffer()
{
    if (m_writing)
        return;
    m_bufferStart += m_bufferOffset;
    m_bufferUsed = m_bufferOffset = 0;
}

std::uint64_t CBufferedFile::FileSize() const
{
    struct stat info
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t CBufferedFile::Tell() const
{
    return m_writing ? m_bufferStart + m_bufferUsed : m_bufferStart + m_bufferOffset;
}

bool CBufferedFile::Write(const void* data, std::size_t bytes)
{
    if (m_fd < 0 || !m_writing)
        return Fail(EBADF);
    if (m_lastErrno != 0)
        return false;
    const auto* source = static_cast<const std::uint8_t*>(data);
    while (bytes > 0)
    {
        // Flushed only when full and more bytes are waiting. With a 4-byte buffer holding 3, a
        // Write of 6 takes 1, flushes, takes 4, flushes and leaves 1 pending.
        if (m_bufferUsed == m_buffer.size() && !Flush())
            return false;
        const std::size_t take = std::min(bytes, m_buffer.size() - m_bufferUsed);
        std::memcpy(m_buffer.data() + m_bufferUsed, source, take);
        m_bufferUsed += take;
        source += take;
        bytes -= take;
    }
    return true;
}

bool CBufferedFile::Flush()
{
    if (m_fd < 0 || !m_writing)
        return Fail(EBADF);
    if (m_lastErrno != 0)
        return false;
    std::size_t done = 0;
    while (done < m_bufferUsed)
    {
        const ssize_t wrote = ::pwrite(m_fd, m_buffer.data() + done, m_bufferUsed - done,
                                       static_cast<off_t>(m_bufferStart + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            // Keep what did reach the file out of the buffer, so Tell() stays the file's length.
            std::memmove(m_buffer.data(), m_buffer.data() + done, m_bufferUsed - done);
            // If 8 bytes are pending at offset 100 and 3 get out before the failure, the buffer
            // keeps 5 from offset 103, and Tell() is still 108.
            m_bufferStart += done;
            m_bufferUsed -= done;
            // A pwrite that returns 0 sets no errno; it counts as a full disk, as retrying might
            // never end.
            return Fail(wrote < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(wrote);
    }
    m_bufferStart += m_bufferUsed;
    m_bufferUsed = 0;
    return true;
}

// Works even after a stored write error, so header fields can still be set once appending has
// failed. It leaves the buffer and Tell() alone, but its own failure is stored and stops later
// Write and Flush calls.
bool CBufferedFile::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes)
{
    if (m_fd < 0 || !m_writing)
        return Fail(EBADF);
    const auto* source = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < bytes)
    {
        const ssize_t wrote = ::pwrite(m_fd, source + done, bytes - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return Fail(wrote < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace tesmira::audio
